// Where the settings file goes on Windows: beside the executable when the program may create files
// there (a portable copy), otherwise in the user's application-data folder (an installed copy under
// "Program Files", whose folder a user cannot write to although its attributes do not say so). Whether
// the folder can be written is found by writing.
#include "shell/Platform.h"
#include "shell/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsPathWindows : public QObject {
    Q_OBJECT
private slots:
    void placedByTheFoldersWritability_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("expected");
        const QString appData = QStringLiteral("C:/Users/u/AppData/Local/quorvane-client");
        QTest::newRow("portable") << "D:/Tools/Quorvane/quorvane-client.exe" << true
                                  << "D:/Tools/Quorvane/quorvane-client.ini";
        QTest::newRow("installed") << "C:/Program Files/Quorvane/quorvane-client.exe" << false
                                   << appData + "/quorvane-client.ini";
        QTest::newRow("renamed copy") << "D:/Tools/客户端.exe" << true << "D:/Tools/客户端.ini";
    }
    void placedByTheFoldersWritability() {
        QFETCH(QString, executable);
        QFETCH(bool, writable);
        QFETCH(QString, expected);
        QCOMPARE(SettingsFilePathFor(executable, writable, QStringLiteral("C:/Users/u/AppData/Local/quorvane-client")),
                 expected);
    }

    void writabilityIsFoundByWriting() {
        QTemporaryDir dir;
        QVERIFY(CanWriteInFolder(dir.path()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

        QVERIFY(!CanWriteInFolder(dir.filePath(QStringLiteral("missing"))));
        QFile file(dir.filePath(QStringLiteral("a file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!CanWriteInFolder(file.fileName()));

        // A folder that refuses new files (under Wine Linux's /proc, which refuses them to root too; on
        // Windows "Program Files" for a user, whose attributes say nothing against it).
        const QString refusing = QStringLiteral("Z:/proc");
        if (!QFileInfo(refusing).isDir()) QSKIP("no folder that refuses new files here (not under Wine)");
        QVERIFY(!CanWriteInFolder(refusing));
    }
};

QTEST_GUILESS_MAIN(TestSettingsPathWindows)
#include "test_settingspath_windows.moc"
