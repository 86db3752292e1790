#include "shell/SecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
const QString SecretServiceName = QStringLiteral("org.freedesktop.secrets");
const QString SecretServicePath = QStringLiteral("/org/freedesktop/secrets");

using Verdict = std::function<void(const QString& whyNot)>;

QDBusMessage methodCall(const QString& service, const QString& path, const QString& interface, const QString& method,
                        const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return call;
}

// Sends `call` and hands its reply (an error reply too) to `next`, in `context`.
void callThen(const QDBusConnection& bus, const QDBusMessage& call, QObject* context,
              std::function<void(const QDBusMessage&)> next) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, next = std::move(next)] {
        watcher->deleteLater();
        next(watcher->reply());
    });
}

QString failureOf(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                                                      : QStringLiteral("unexpected reply %1").arg(reply.signature());
}

// Whether the Secret Service can take and give secrets without asking the user: there is a session
// bus (none is started for it), the service runs on it (it is not started either: a store started on
// demand has its keyring locked or not yet made), and its default collection exists and is unlocked
// (making or unlocking one puts up a prompt). `verdict` gets an empty text when it can, otherwise why
// not; always later, from the event loop.
void whenStoreTakesSecrets(QObject* context, const Verdict& verdict) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool busKnown = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
                          (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")));
    const auto notNow = [context, verdict](const QString& why) {
        QTimer::singleShot(0, context, [verdict, why] { verdict(why); });
    };
    if (!busKnown) return notNow(QStringLiteral("no session bus"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return notNow(QStringLiteral("no session bus: ") + bus.lastError().message());

    const QDBusMessage hasOwner =
        methodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                   QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"), {SecretServiceName});
    callThen(bus, hasOwner, context, [bus, context, verdict](const QDBusMessage& owned) {
        if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
            return verdict(QStringLiteral("no secret service running"));
        const QDBusMessage readAlias =
            methodCall(SecretServiceName, SecretServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                       QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        callThen(bus, readAlias, context, [bus, context, verdict](const QDBusMessage& alias) {
            if (alias.type() != QDBusMessage::ReplyMessage) return verdict(failureOf(alias));
            const QString collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
            if (collection.isEmpty() || collection == QLatin1String("/"))
                return verdict(QStringLiteral("the secret service has no default collection"));
            const QDBusMessage locked = methodCall(
                SecretServiceName, collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
            callThen(bus, locked, context, [verdict](const QDBusMessage& state) {
                if (state.type() != QDBusMessage::ReplyMessage) return verdict(failureOf(state));
                if (state.arguments().value(0).value<QDBusVariant>().variant().toBool())
                    return verdict(QStringLiteral("the default collection is locked"));
                verdict(QString());
            });
        });
    });
}
} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

void SecretStore::writePassword(const QString& user, const QString& password, QObject* context,
                                std::function<void(const QString& error)> done) const {
    whenStoreTakesSecrets(context, [service = m_service, user, password, context,
                                    done = std::move(done)](const QString& whyNot) {
        if (!whyNot.isEmpty()) return done(whyNot);
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(user);
        job->setTextData(password);
        QObject::connect(job, &QKeychain::Job::finished, context,
                         [job, done] { done(job->error() == QKeychain::NoError ? QString() : job->errorString()); });
        job->start();
    });
}

void SecretStore::readPassword(const QString& user, QObject* context,
                               std::function<void(std::optional<QString>)> done) const {
    whenStoreTakesSecrets(context, [service = m_service, user, context, done = std::move(done)](const QString& whyNot) {
        if (!whyNot.isEmpty()) return done(std::nullopt);
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(user);
        QObject::connect(job, &QKeychain::Job::finished, context, [job, done] {
            if (job->error() == QKeychain::NoError)
                done(job->textData());
            else
                done(std::nullopt);
        });
        job->start();
    });
}

void SecretStore::deletePassword(const QString& user) const {
    whenStoreTakesSecrets(QCoreApplication::instance(), [service = m_service, user](const QString& whyNot) {
        if (!whyNot.isEmpty()) return;
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(user);
        job->start();
    });
}
