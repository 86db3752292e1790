#pragma once
// The settings file of the saved credentials: section "login", keys "username" and "userpass", a plain
// INI text read and written by IniDocument (values verbatim, everything else in the file kept as it was).
// It sits beside the executable (same base name, ".ini"). A file there is read whatever its folder
// allows (a provisioned or read-only portable copy); a login is saved there when that folder can be
// written, otherwise in the user's configuration folder, which the next start then reads. Only the
// owner may read or write it, since it may hold a password. Only a regular file of at most
// MaxSettingsFileSize bytes is read, and nothing waits on what is not one (a FIFO, a device).
#include <QString>

struct SavedLogin {
    QString username;
    QString userpass;
};

// A saved login is a few hundred bytes; a hand-kept file with other sections stays far below this.
constexpr qint64 MaxSettingsFileSize = 64 * 1024;

class SettingsFile {
public:
    // The file at `path`; while it does not exist, the login is read from `readFallback` (when given).
    explicit SettingsFile(QString path, QString readFallback = QString());

    // Where a login is saved.
    const QString& path() const { return m_path; }
    // A missing file or key reads as the empty text, and so does a file that cannot be read, is not a
    // regular file or is longer than MaxSettingsFileSize.
    SavedLogin readLogin() const;
    // Writes both keys into `path()`, keeping every other section and key of the file read. Returns an
    // empty text on success, otherwise a description of the failure.
    QString writeLogin(const SavedLogin& login) const;

private:
    // The file a login is read from now.
    QString readPath() const;

    QString m_path;
    QString m_readFallback;
};

// The settings file of this program (see above).
SettingsFile DefaultSettingsFile();
// The rule behind it, for the executable at `executablePath`: <base name>.ini beside it is read when it
// exists, and written when `folderWritable`; otherwise the login is saved in `configFolder` (the home
// folder when that is empty), and read from there once it has been saved there.
SettingsFile SettingsFileFor(const QString& executablePath, bool folderWritable, const QString& configFolder);
// Where the rule saves a login.
QString DefaultSettingsFilePath();
QString SettingsFilePathFor(const QString& executablePath, bool folderWritable, const QString& configFolder);
