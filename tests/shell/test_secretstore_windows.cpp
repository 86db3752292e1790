// The saved password in the Windows credential manager (run under Wine, whose credential manager keeps
// credentials in the prefix's registry): a saved login puts the password there and the settings file
// keeps `userpass=` empty; a second process of this program reads the login back, as the next start of
// the client does; the next user's save removes the previous user's credential; a password the store
// refuses (longer than a credential holds) stays in the file. Each run uses a service name of its own.
#include "shell/SecretStore.h"
#include "tests/shell/SecretStoreFixtures.h"
#include "tests/shell/ShellFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <windows.h>

#include <wincred.h> // needs windows.h first

using namespace secret_store_fixtures;
using namespace shell_fixtures;

namespace {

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
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo1\nold,pw"));

        // ... and moves into the store at the next saved login.
        SaveLogin(path, QStringLiteral("demo1"), QStringLiteral("s3cret;\\x 密码"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo1")), QStringLiteral("s3cret;\\x 密码"));
        QTRY_COMPARE(ReadAll(path), QByteArray("; mine\r\n[login]\r\nusername=demo1\r\nuserpass=\r\n"));
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo1\ns3cret;\\x 密码"));

        // Another user saved next: that user's password is stored, the first one's is removed.
        SaveLogin(path, QStringLiteral("demo2"), QStringLiteral("pw2"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo2")), QStringLiteral("pw2"));
        QTRY_COMPARE(storedPassword(QStringLiteral("demo1")), QStringLiteral("<none>"));
        QTRY_COMPARE(ReadAll(path), QByteArray("; mine\r\n[login]\r\nusername=demo2\r\nuserpass=\r\n"));
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo2\npw2"));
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

        SaveLogin(path, QStringLiteral("long"), password);
        QTest::qWait(200); // the store's refusal comes through the event loop
        QCOMPARE(storedPassword(QStringLiteral("long")), QStringLiteral("<none>"));
        QCOMPARE(ReadAll(path), QByteArray("[login]\nusername=long\nuserpass=") + password.toLatin1() + '\n');
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("long\n") + password);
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
        QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("demo2\n"));
    }

private:
    QTemporaryDir m_home;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--show-saved-login") == 0)
        return ShowSavedLogin(QString::fromLocal8Bit(argv[2]), 3000); // the credential manager answers at once
    TestSecretStoreWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_secretstore_windows.moc"
