// The saved password in the Windows credential manager (run under Wine, whose credential manager keeps
// credentials in the prefix's registry): a saved login puts the password there and the settings file
// keeps `userpass=` empty; a second process of this program reads the login back, as the next start of
// the client does; the next user's save removes the previous user's credential; a password the store
// refuses (longer than a credential holds) stays in the file. Each run uses a service name of its own.
#include "shell/SecretStore.h"
#include "shell/ufrmLogin.h"
#include "tests/shell/ShellFixtures.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <wincred.h> // needs windows.h first

using namespace shell_fixtures;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Logs in through the login dialog with "保存登录信息" ticked, against a scripted server.
void saveLogin(const QString& settingsPath, const QString& username, const QString& password) {
    ScriptedServer server;
    TestServices t(server.settings());
    TfrmLogin login(t.services, nullptr, settingsPath);
    login.show();
    Child<QLineEdit>(&login, "edt_username")->setText(username);
    Child<QLineEdit>(&login, "edt_password")->setText(password);
    QVERIFY(Child<QCheckBox>(&login, "chk_Saveconfig")->isChecked());
    server.enqueueJson(LoginReply(username.toStdString(), password.toStdString()));
    Child<QPushButton>(&login, "btn_Login")->click();
    QTRY_VERIFY_WITH_TIMEOUT(login.FbCloseAfterLogin, 5000); // a store that refuses never stops the login
    QCOMPARE(t.prompter.entries.size(), std::size_t(0));
}

// What a new process of the client shows in the login dialog for `settingsPath`: "name\npassword".
QString readBackInNewProcess(const QString& settingsPath) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--show-saved-login"), settingsPath});
    if (!process.waitForFinished(60000)) return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The password the credential manager holds for `username` under the client's own name, read with
// the system's call (not through SecretStore); "<none>" when there is no such credential.
QString storedPassword(const QString& username) {
    const std::wstring target = (QStringLiteral("quorvane-client/") + username).toStdWString();
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) return QStringLiteral("<none>");
    const QString password = QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                                                qsizetype(credential->CredentialBlobSize / 2));
    CredFree(credential);
    return password;
}

// What SecretStore::writePassword answers: empty once the credential manager keeps the password.
QString writeThroughStore(const QString& username, const QString& password) {
    QObject context;
    std::optional<QString> answer;
    SecretStore().writePassword(username, password, &context, [&answer](const QString& error) { answer = error; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 5000)) return QStringLiteral("<no answer>");
    return *answer;
}

void removeCredential(const QString& username) {
    CredDeleteW((QStringLiteral("quorvane-client/") + username).toStdWString().c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace

class TestSecretStoreWindows : public QObject {
    Q_OBJECT
private slots:
    void init() {
        for (const char* user : {"demo1", "demo2", "long"}) removeCredential(QString::fromLatin1(user));
    }
    void cleanup() { init(); }

    void thePasswordMovesIntoTheCredentialManager() {
        // A file from before: the password in it is read as it always was ...
        const QString path = m_home.filePath(QStringLiteral("client.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("; mine\r\n[login]\r\nusername=demo1\r\nuserpass=old,pw\r\n");
        }
        QCOMPARE(readBackInNewProcess(path), QStringLiteral("demo1\nold,pw"));

        // ... and moves into the store at the next saved login.
        saveLogin(path, QStringLiteral("demo1"), QStringLiteral("s3cret;\\x 密码"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo1")), QStringLiteral("s3cret;\\x 密码"));
        QTRY_COMPARE(readAll(path), QByteArray("; mine\r\n[login]\r\nusername=demo1\r\nuserpass=\r\n"));
        QCOMPARE(readBackInNewProcess(path), QStringLiteral("demo1\ns3cret;\\x 密码"));

        // Another user saved next: that user's password is stored, the first one's is removed.
        saveLogin(path, QStringLiteral("demo2"), QStringLiteral("pw2"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo2")), QStringLiteral("pw2"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo1")), QStringLiteral("<none>"));
        QTRY_COMPARE(readAll(path), QByteArray("; mine\r\n[login]\r\nusername=demo2\r\nuserpass=\r\n"));
        QCOMPARE(readBackInNewProcess(path), QStringLiteral("demo2\npw2"));
    }

    // The credential manager takes at most 2,560 bytes of secret: a longer password stays in the file,
    // and the login goes on.
    void aPasswordTheStoreRefusesStaysInTheFile() {
        const QString path = m_home.filePath(QStringLiteral("long.ini"));
        const QString password(1281, u'p'); // 2,562 bytes as UTF-16
        const QString refusal = writeThroughStore(QStringLiteral("long"), password);
        QVERIFY2(!refusal.isEmpty() && refusal != QStringLiteral("<no answer>"), qPrintable(refusal));
        QCOMPARE(writeThroughStore(QStringLiteral("long"), password.left(1280)), QString()); // 2,560 bytes
        removeCredential(QStringLiteral("long"));

        saveLogin(path, QStringLiteral("long"), password);
        QTest::qWait(200); // the store's refusal comes through the event loop
        QCOMPARE(storedPassword(QStringLiteral("long")), QStringLiteral("<none>"));
        QCOMPARE(readAll(path), QByteArray("[login]\nusername=long\nuserpass=") + password.toLatin1() + '\n');
        QCOMPARE(readBackInNewProcess(path), QStringLiteral("long\n") + password);
    }

    // Nothing stored for a user whose file keeps no password: the field stays empty, the dialog waits
    // for nothing.
    void noCredentialLeavesThePasswordEmpty() {
        const QString path = m_home.filePath(QStringLiteral("none.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[login]\nusername=demo2\nuserpass=\n");
        }
        QCOMPARE(readBackInNewProcess(path), QStringLiteral("demo2\n"));
    }

private:
    QTemporaryDir m_home;
};

namespace {
// The second process: the login dialog of a new start of the client, once the saved password (from
// the file or from the store) is in it.
int showSavedLogin(const QString& settingsPath) {
    TestServices t;
    TfrmLogin login(t.services, nullptr, settingsPath);
    // Nothing saved at all shows as an empty password after the wait.
    QLineEdit* const password = Child<QLineEdit>(&login, "edt_password");
    (void)QTest::qWaitFor([&] { return !password->text().isEmpty(); }, 3000);
    // As UTF-8 bytes, without the text mode's line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    const QByteArray shown = (Child<QLineEdit>(&login, "edt_username")->text() + u'\n' + password->text()).toUtf8();
    std::fwrite(shown.constData(), 1, std::size_t(shown.size()), stdout);
    std::fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--show-saved-login") == 0)
        return showSavedLogin(QString::fromLocal8Bit(argv[2]));
    TestSecretStoreWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secretstore_windows.moc"
