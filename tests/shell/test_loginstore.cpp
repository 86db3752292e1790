// The login never waits for the desktop's secret store. The test runs on a private session bus of its
// own, with a store of its own on it (this program again, in the role of the store) that answers late,
// that would ask the user (who says no), or that never answers: each time the main window comes at
// once, nothing asks the user, and the password stays in the owner-only settings file until a store has
// said it keeps it.
#include "shell/ufrmLogin.h"
#include "tests/shell/SecretStoreFixtures.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/support/WidgetProbe.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace secret_store_fixtures;
using namespace shell_fixtures;

namespace {
// A store on the bus in one of three manners. "late" has an unlocked default collection and answers
// the call that keeps a secret 3 s late. "asks" has no default collection yet (as a new keyring
// daemon): making one puts up a prompt, which the user dismisses 2 s later. "never" takes every call
// and answers none. It says on its standard output what it was asked ("call Member") and what it
// kept ("stored user password").
class FakeSecretService : public QDBusVirtualObject {
public:
    explicit FakeSecretService(QString manner) : m_manner(std::move(manner)) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        say("call " + member);
        if (m_manner == QLatin1String("never")) {
            m_unanswered.append(message);
            return true;
        }
        const bool hasCollection = m_manner == QLatin1String("late");
        const QString collection = QStringLiteral("/org/freedesktop/secrets/collection/login");
        const QString prompt = QStringLiteral("/org/freedesktop/secrets/prompt/p1");
        const auto reply = [&](const QVariantList& values) { connection.send(message.createReply(values)); };
        const auto path = [](const QString& p) { return QVariant::fromValue(QDBusObjectPath(p)); };
        if (member == QLatin1String("GetAll")) {
            reply({QVariant::fromValue(QVariantMap())});
        } else if (member == QLatin1String("Get")) { // only a collection's "Locked" is asked for
            reply({QVariant::fromValue(QDBusVariant(false))});
        } else if (member == QLatin1String("ReadAlias")) {
            reply({path(hasCollection ? collection : QStringLiteral("/"))});
        } else if (member == QLatin1String("OpenSession")) {
            if (message.arguments().value(0).toString() != QLatin1String("plain"))
                connection.send(message.createErrorReply(QDBusError::NotSupported, QStringLiteral("plain only")));
            else
                reply({QVariant::fromValue(QDBusVariant(QString())),
                       path(QStringLiteral("/org/freedesktop/secrets/session/s1"))});
        } else if (member == QLatin1String("CreateItem") && !hasCollection) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"),
                                                     QStringLiteral("no such collection")));
        } else if (member == QLatin1String("CreateCollection")) {
            reply({path(QStringLiteral("/")), path(prompt)});
        } else if (member == QLatin1String("Prompt")) {
            reply({});
            QTimer::singleShot(2000, [connection, prompt] {
                QDBusMessage completed = QDBusMessage::createSignal(
                    prompt, QStringLiteral("org.freedesktop.Secret.Prompt"), QStringLiteral("Completed"));
                completed << true
                          << QVariant::fromValue(
                                 QDBusVariant(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))));
                connection.send(completed);
                say(QStringLiteral("dismissed"));
            });
        } else if (member == QLatin1String("CreateItem")) {
            const auto properties = qdbus_cast<QVariantMap>(message.arguments().value(0));
            const auto attributes = qdbus_cast<QMap<QString, QString>>(
                properties.value(QStringLiteral("org.freedesktop.Secret.Item.Attributes")));
            const auto secret = message.arguments().value(1).value<QDBusArgument>();
            QDBusObjectPath session;
            QByteArray parameters;
            QByteArray value;
            QString contentType;
            secret.beginStructure();
            secret >> session >> parameters >> value >> contentType;
            secret.endStructure();
            const QString user = attributes.value(QStringLiteral("user"));
            QTimer::singleShot(3000, [message, connection, user, value, collection, path] {
                connection.send(
                    message.createReply({path(collection + QStringLiteral("/i1")), path(QStringLiteral("/"))}));
                say("stored " + user + ' ' + QString::fromUtf8(value));
            });
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        }
        return true;
    }

    static void say(const QString& line) {
        std::fputs(qPrintable(line + u'\n'), stdout);
        std::fflush(stdout);
    }

private:
    QString m_manner;
    QList<QDBusMessage> m_unanswered;
};

// That store in a process of its own, for as long as the object lives.
class FakeStoreProcess {
public:
    explicit FakeStoreProcess(const QString& manner) {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fake-secret-service"), manner});
        m_ready = m_process.waitForStarted(30000) &&
                  QTest::qWaitFor([this] { return said().contains(QStringLiteral("ready\n")); }, 30000);
    }
    ~FakeStoreProcess() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool ready() const { return m_ready; }
    QString said() {
        m_said += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_said;
    }

private:
    QProcess m_process;
    QString m_said;
    bool m_ready = false;
};

} // namespace

class TestLoginStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet(PrivateBusMark), "runs on its own private session bus");
        QVERIFY(m_home.isValid());
    }

    // The login does not wait for the store: the main window comes at once, the password is in the
    // owner-only file from then on, and it leaves the file only once a store has said it keeps it.
    void theLoginNeverWaitsForTheStore_data() {
        QTest::addColumn<QString>("manner");
        QTest::addColumn<bool>("kept");
        QTest::newRow("answers 3 s late") << QStringLiteral("late") << true;
        QTest::newRow("would ask the user, who says no") << QStringLiteral("asks") << false;
        QTest::newRow("never answers") << QStringLiteral("never") << false;
    }
    void theLoginNeverWaitsForTheStore() {
        QFETCH(QString, manner);
        QFETCH(bool, kept);
        FakeStoreProcess store(manner);
        QVERIFY2(store.ready(), qPrintable(store.said()));
        const QString path = m_home.filePath(manner + QStringLiteral(".ini"));
        const QByteArray withPassword("[login]\nusername=alice\nuserpass=pw\n");

        ScriptedServer server;
        TestServices t(server.settings());
        TfrmLogin login(t.services, nullptr, path);
        login.show();
        Child<QLineEdit>(&login, "edt_username")->setText(QStringLiteral("alice"));
        Child<QLineEdit>(&login, "edt_password")->setText(QStringLiteral("pw"));
        server.enqueueJson(LoginReply("alice", "pw"));
        QElapsedTimer sinceClick;
        sinceClick.start();
        Child<QPushButton>(&login, "btn_Login")->click();
        QTRY_VERIFY_WITH_TIMEOUT(login.FbCloseAfterLogin, 5000);
        const qint64 toMainWindow = sinceClick.elapsed();
        QVERIFY2(toMainWindow < 1000, qPrintable(QStringLiteral("the login took %1 ms").arg(toMainWindow)));
        QVERIFY(!login.isVisible());
        QVERIFY(t.prompter.entries.empty());
        QCOMPARE(ReadAll(path), withPassword);
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        if (kept) {
            QTRY_VERIFY2_WITH_TIMEOUT(store.said().contains(QStringLiteral("stored alice pw\n")),
                                      qPrintable(store.said()), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(ReadAll(path), QByteArray("[login]\nusername=alice\nuserpass=\n"), 5000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(store.said().contains(QStringLiteral("call ")), 10000);
            QTest::qWait(500);
            QCOMPARE(ReadAll(path), withPassword);
            QCOMPARE(ReadBackInNewProcess(path), QStringLiteral("alice\npw"));
        }
        // Nothing that puts a prompt in front of the user was asked for.
        QVERIFY2(!store.said().contains(QStringLiteral("call CreateCollection")), qPrintable(store.said()));
        QVERIFY2(!store.said().contains(QStringLiteral("call Prompt")), qPrintable(store.said()));
    }

private:
    QTemporaryDir m_home;
};

// The store of the test's own, on the private bus.
int serveFakeStore(const QString& manner) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeSecretService service(manner);
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &service, QDBusConnection::SubPath) ||
        !bus.registerService(QStringLiteral("org.freedesktop.secrets")))
        return 2;
    FakeSecretService::say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], "--fake-secret-service") == 0) {
        QCoreApplication app(argc, argv);
        return serveFakeStore(QString::fromLocal8Bit(argv[2]));
    }
    return TestMain(argc, argv, [](int count, char** arguments) {
        TestLoginStore test;
        return QTest::qExec(&test, count, arguments);
    });
}

#include "test_loginstore.moc"
