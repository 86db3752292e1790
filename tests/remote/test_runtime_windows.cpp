// What the Windows client takes from its own files: the version text from the executable's version
// resource (every program of the build carries 1.0.0.0), libcurl from beside the executable and
// OpenSSL's legacy module (DES) from the "ossl-modules" folder beside it, never from anywhere else. The
// last two are seen in a copy of this program in a folder without them, with the build's folder (which
// has both) on the search path.
#include "remote/WindowsSystem.h"
#include "remote/uCipher.h"
#include "remote/uCommandCatalogue.h"
#include "remote/uHttpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>

class TestRuntimeWindows : public QObject {
    Q_OBJECT
private slots:
    void versionFromTheResource_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        const QDir here(QCoreApplication::applicationDirPath());
        QTest::newRow("this program") << QCoreApplication::applicationFilePath() << "1.0.0.0";
        QTest::newRow("Qt's library") << here.filePath(QStringLiteral("Qt6Core.dll")) << "6.4.2.0";
        QTest::newRow("no resource") << here.filePath(QStringLiteral("qt.conf")) << "0.0.0.0";
        QTest::newRow("no file") << here.filePath(QStringLiteral("missing.exe")) << "0.0.0.0";
    }
    void versionFromTheResource() {
        QFETCH(QString, file);
        QFETCH(QString, version);
        QCOMPARE(FileVersionText(file), version);
    }

    // A path long enough to live on the heap, read again and again: the name handed to the system
    // stays valid for every call that reads it.
    void versionOfALongPathEveryTime() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QString(120, u'长'));
        QVERIFY(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/client.exe");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        for (int round = 0; round < 200; ++round) {
            const QString version = FileVersionText(copy);
            if (version != QStringLiteral("1.0.0.0"))
                QFAIL(qPrintable(QStringLiteral("round %1 read %2").arg(round).arg(version)));
        }
    }

    void clientVersionIsTheProgramsOwn() {
        QCOMPARE(ProgramFile(), QCoreApplication::applicationFilePath());
        QCOMPARE(ClientVersionText(), QStringLiteral("1.0.0.0"));
    }

    void librariesOnlyFromBesideTheProgram() {
        QTemporaryDir dir;
        const QDir build(QCoreApplication::applicationDirPath());
        const QString copy = dir.filePath(QStringLiteral("copy.exe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        for (const QString& library : build.entryList({QStringLiteral("*.dll")}, QDir::Files))
            if (library != QStringLiteral("libcurl.dll"))
                QVERIFY(QFile::copy(build.filePath(library), dir.filePath(library)));
        QVERIFY(QFileInfo::exists(build.filePath(QStringLiteral("libcurl.dll"))));
        QVERIFY(QFileInfo::exists(build.filePath(QStringLiteral("ossl-modules/legacy.dll"))));

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           QDir::toNativeSeparators(build.path()) + u';' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("OPENSSL_MODULES"),
                           QDir::toNativeSeparators(build.filePath(QStringLiteral("ossl-modules"))));
        process.setProcessEnvironment(environment);
        process.start(copy, {QStringLiteral("--load")});
        QVERIFY(process.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("无法加载网络库") +
                                     QDir::toNativeSeparators(dir.filePath(QStringLiteral("libcurl.dll")))),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("DES-ECB is not available from OpenSSL's legacy provider"));
    }
};

namespace {
// The copy: what a request and the cipher meet, one line each.
int load() {
    QStringList head{QStringLiteral("head_command=1")};
    const QStringList data;
    QByteArray response;
    QString error;
    ExecRemoteProc(&head, &data, &response, error, 2, QString(), QString());
    QString cipher;
    try {
        cipher = EncipherToHex(QStringLiteral("x"), ChannelKey);
    } catch (const std::exception& failure) {
        cipher = QString::fromUtf8(failure.what());
    }
    const QByteArray out = (error + u'\n' + cipher).toUtf8();
    _setmode(_fileno(stdout), _O_BINARY); // "\n" as it is
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--load") == 0) return load();
    TestRuntimeWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_runtime_windows.moc"
