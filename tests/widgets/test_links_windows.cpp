// Links on Windows: a scheme has a handler when the registry's classes name a command for it (as QQ
// registers "tencent"), and opening a link runs that command through the shell. The test registers a
// scheme of its own for the machine, as QQ's setup does (Wine's shell reads the machine's classes only),
// with this program as its handler, and sees the link arrive.
#include "widgets/Prompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <windows.h>

namespace {
const QString Scheme = QStringLiteral("quorvanetest%1").arg(QCoreApplication::applicationPid());
QString classesKey() { return QStringLiteral("Software\\Classes\\") + Scheme; }

bool setValue(const QString& key, const wchar_t* name, const QString& value) {
    return RegSetKeyValueW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(key.utf16()), name, REG_SZ,
                           value.utf16(), DWORD((value.size() + 1) * 2)) == ERROR_SUCCESS;
}
} // namespace

class TestLinksWindows : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, reinterpret_cast<const wchar_t*>(classesKey().utf16())); }

    void aRegisteredSchemeOpensThroughTheShell() {
        DesktopLinkOpener links;
        QCOMPARE(links.hasHandler(Scheme), std::optional<bool>(false));

        QTemporaryDir dir;
        const QString received = dir.filePath(QStringLiteral("received.txt"));
        const QString command = QStringLiteral("\"%1\" --opened \"%2\" \"%3\"")
                                    .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()),
                                         QDir::toNativeSeparators(received), QStringLiteral("%1"));
        QVERIFY(setValue(classesKey(), L"URL Protocol", QString()));
        QVERIFY(setValue(classesKey() + QStringLiteral("\\shell\\open\\command"), nullptr, command));
        QCOMPARE(links.hasHandler(Scheme), std::optional<bool>(true));

        const QString link = Scheme + QStringLiteral("://message/?uin=10001&Site=10001&Menu=yes");
        QVERIFY(links.open(link));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 30000);
        QFile file(received);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), link);
    }

    // A scheme key without a command (left behind by an uninstalled program) opens nothing.
    void aSchemeWithoutCommandHasNoHandler() {
        QVERIFY(setValue(classesKey(), L"URL Protocol", QString()));
        QCOMPARE(DesktopLinkOpener().hasHandler(Scheme), std::optional<bool>(false));
        QVERIFY(setValue(classesKey() + QStringLiteral("\\shell\\open\\command"), nullptr, QString()));
        QCOMPARE(DesktopLinkOpener().hasHandler(Scheme), std::optional<bool>(false));
    }
};

int main(int argc, char** argv) {
    // The handler: writes the link it was given into the file named.
    if (argc == 4 && qstrcmp(argv[1], "--opened") == 0) {
        QCoreApplication app(argc, argv);
        const QStringList args = QCoreApplication::arguments();
        QFile file(args[2] + QStringLiteral(".new"));
        if (!file.open(QIODevice::WriteOnly) || file.write(args[3].toUtf8()) < 0) return 1;
        file.close();
        return QFile::rename(file.fileName(), args[2]) ? 0 : 1;
    }
    QApplication app(argc, argv);
    TestLinksWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_links_windows.moc"
