// The saved password in the desktop's secret store, against a real Secret Service: the test runs on a
// private session bus of its own (dbus-run-session), first with nothing on it (the password stays in
// the owner-only settings file), then with gnome-keyring-daemon's secrets component, unlocked with a
// test password, where the password goes into the store after the login and the file then keeps
// `userpass=` empty.
// A second process of this program reads the saved login back, as the next start of the client does.
#include "tests/shell/SecretStoreFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace secret_store_fixtures;
using namespace shell_fixtures;

namespace {
// The password the store holds for `username`, looked up with the desktop's own tool.
QString storedPassword(const QString& username) {
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                 QStringLiteral("quorvane-client"), QStringLiteral("user"), username});
    if (!lookup.waitForFinished(30000)) return QStringLiteral("<no answer>");
    return QString::fromUtf8(lookup.readAllStandardOutput());
}
} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet(PrivateBusMark), "runs on its own private session bus");
        QVERIFY(m_home.isValid());
    }

    void withoutAStoreThePasswordStaysInTheFile() {
        const QString path = m_home.filePath(QStringLiteral("nostore.ini"));
        SaveLogin(path, QStringLiteral("alice"), QStringLiteral("pw,1"));
        QCOMPARE(ReadAll(path), QByteArray("[login]\nusername=alice\nuserpass=pw,1\n"));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("alice\npw,1"));
    }

    void withAStoreThePasswordMovesThere() {
        startKeyring();
        // A file from before: the password in it is read as it always was ...
        const QString path = m_home.filePath(QStringLiteral("client.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("; mine\n[login]\nusername=demo1\nuserpass=old,pw\n");
        }
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo1\nold,pw"));

        // ... and moves into the store at the next saved login, after it: the file keeps it until the
        // store has it.
        SaveLogin(path, QStringLiteral("demo1"), QStringLiteral("s3cret;\\x"));
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(path), QByteArray("; mine\n[login]\nusername=demo1\nuserpass=\n"), 30000);
        QCOMPARE(storedPassword(QStringLiteral("demo1")), QStringLiteral("s3cret;\\x"));
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo1\ns3cret;\\x"));

        // Another user saved next: that user's password is stored, the first one's is removed.
        SaveLogin(path, QStringLiteral("demo2"), QStringLiteral("pw2"));
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(path), QByteArray("; mine\n[login]\nusername=demo2\nuserpass=\n"), 30000);
        QCOMPARE(storedPassword(QStringLiteral("demo2")), QStringLiteral("pw2"));
        QTRY_COMPARE_WITH_TIMEOUT(storedPassword(QStringLiteral("demo1")), QString(), 30000);
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo2\npw2"));
    }

    void cleanupTestCase() {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.kill();
            m_keyring.waitForFinished(10000);
        }
    }

private:
    // gnome-keyring-daemon with its secrets component on the private bus, its keyrings in the test's
    // own home folder, the login keyring created and unlocked with a test password.
    void startKeyring() {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        m_keyring.setProcessEnvironment(environment);
        m_keyring.start(
            QStringLiteral("gnome-keyring-daemon"),
            {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        QVERIFY2(m_keyring.waitForStarted(30000), "gnome-keyring-daemon does not start");
        m_keyring.write("quorvane-test-keyring");
        m_keyring.closeWriteChannel();
        // Ready once it answers on the bus: a lookup that finds nothing ends with status 1.
        QTRY_VERIFY_WITH_TIMEOUT(lookupAnswers(), 30000);
    }

    static bool lookupAnswers() {
        QProcess lookup;
        lookup.start(QStringLiteral("secret-tool"),
                     {QStringLiteral("lookup"), QStringLiteral("x"), QStringLiteral("y")});
        return lookup.waitForFinished(30000) && lookup.exitCode() == 1 &&
               !lookup.readAllStandardError().contains("not provided by any .service files");
    }

    QTemporaryDir m_home;
    QProcess m_keyring;
};

int main(int argc, char** argv) {
    return TestMain(argc, argv, [](int count, char** arguments) {
        TestSecretStore test;
        return QTest::qExec(&test, count, arguments);
    });
}

#include "test_secretstore.moc"
