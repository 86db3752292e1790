#pragma once
// The desktop's secret store, where the saved password is kept when the desktop offers one that takes
// it without asking the user anything. Entries belong to the service "quorvane-client" and are keyed
// by the user name.
//
// Nothing here waits: every call returns at once and its answer, if any, comes later from the event
// loop, in `context`, and not at all once `context` is gone. A store that never answers never calls
// back; callers keep what they must not lose (the settings file) until a store has said it has it.
//
// This is the seam of the platform's store: on Linux the Secret Service on the session bus (through
// QtKeychain), asked first, without starting anything, whether it can take a secret with no prompt.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class SecretStore {
public:
    explicit SecretStore(QString service = QStringLiteral("quorvane-client"));

    // Keeps `password` for `user`. `done` gets an empty text once the store has it, otherwise why it
    // does not (no store that takes it without asking the user, a refusal, no answer in the bus's time).
    void writePassword(const QString& user, const QString& password, QObject* context,
                       std::function<void(const QString& error)> done) const;
    // Asks for the password of `user`; `done` gets it, or nullopt when there is none or no store
    // answers without asking the user.
    void readPassword(const QString& user, QObject* context, std::function<void(std::optional<QString>)> done) const;
    // Removes the entry of `user`, without waiting for the outcome.
    void deletePassword(const QString& user) const;

private:
    QString m_service;
};
