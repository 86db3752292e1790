// The saved password in the Windows credential manager: one generic credential per user name, named
// "<service>/<user name>", kept for this user on this computer (not carried to other computers with a
// roaming profile). The credential manager answers at once: the three calls to it are below, and the
// class's members only hand their outcome on as its interface promises (a reading through the event
// loop).
#include "shell/SecretStore.h"

#include "remote/WindowsSystem.h"

#include <QTimer>
#include <string>
#include <windows.h>

#include <wincred.h> // needs windows.h first

namespace {

// The most secret bytes a credential takes (Windows 7 and later; MinGW's wincred.h still has the older
// 512 of CRED_MAX_CREDENTIAL_BLOB_SIZE).
constexpr qsizetype MaxCredentialBlobSize = 5 * 512;

std::wstring targetName(const QString& service, const QString& user) { return (service + u'/' + user).toStdWString(); }

// The password is kept as its UTF-16 text. One too long for a credential is refused here as the system
// refuses it (Wine's credential manager takes any size), and so stays in the settings file.
bool writeCredential(const QString& service, const QString& user, const QString& password, QString* error) {
    std::wstring target = targetName(service, user);
    std::wstring userName = user.toStdWString();
    QByteArray blob(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    if (blob.size() > MaxCredentialBlobSize) {
        if (error)
            *error = QStringLiteral("the password (%1 bytes) is longer than a credential holds (%2 bytes)")
                         .arg(blob.size())
                         .arg(MaxCredentialBlobSize);
        return false;
    }
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = userName.data();
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (CredWriteW(&credential, 0)) return true;
    if (error) *error = LastErrorText();
    return false;
}

std::optional<QString> readCredential(const QString& service, const QString& user) {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(targetName(service, user).c_str(), CRED_TYPE_GENERIC, 0, &credential)) return std::nullopt;
    QString password = QString::fromUtf16(reinterpret_cast<const char16_t*>(credential->CredentialBlob),
                                          qsizetype(credential->CredentialBlobSize / 2));
    CredFree(credential);
    return password;
}

void deleteCredential(const QString& service, const QString& user) {
    CredDeleteW(targetName(service, user).c_str(), CRED_TYPE_GENERIC, 0);
}

} // namespace

SecretStore::SecretStore(QString service) : m_service(std::move(service)) {}

void SecretStore::writePassword(const QString& user, const QString& password, QObject* context,
                                std::function<void(const QString& error)> done) const {
    QString error;
    if (!writeCredential(m_service, user, password, &error) && error.isEmpty())
        error = QStringLiteral("the credential manager did not keep the password");
    QTimer::singleShot(0, context, [done = std::move(done), error] { done(error); });
}

void SecretStore::readPassword(const QString& user, QObject* context,
                               std::function<void(std::optional<QString>)> done) const {
    QTimer::singleShot(0, context,
                       [done = std::move(done), password = readCredential(m_service, user)] { done(password); });
}

void SecretStore::deletePassword(const QString& user) const { deleteCredential(m_service, user); }
