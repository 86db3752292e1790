#include "shell/SettingsFile.h"

#include "shell/IniDocument.h"
#include "shell/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
const QString LoginSection = QStringLiteral("login");
const QString UserNameKey = QStringLiteral("username");
const QString UserPassKey = QStringLiteral("userpass");

struct FileBytes {
    bool present = false; // something is at the path
    QByteArray bytes;
    QString failure; // it is there, but it is not a settings file that can be read
};

FileBytes unusable(const QString& text, const QString& path) { return {true, {}, text.arg(path)}; }

// The bytes of the settings file at `path`. Nothing is waited on: what is not a regular file (a FIFO,
// a device, a folder) is not read, and neither is a file longer than MaxSettingsFileSize.
FileBytes readBounded(const QString& path) {
    const QString cannotRead = QStringLiteral("无法读取设置文件：%1");
    const QString notAFile = QStringLiteral("设置文件不是普通文件：%1");
    const QString tooLong = QStringLiteral("设置文件过大（超过 64 KB），不是本程序的设置文件：%1");
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileBytes{} : unusable(cannotRead, path);
    // Checked before opening (opening a device can do something) and again on what was opened.
    if (!S_ISREG(info.st_mode)) return unusable(notAFile, path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return unusable(cannotRead, path);
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) return unusable(cannotRead, path);
    if (!S_ISREG(info.st_mode)) return unusable(notAFile, path);
    if (info.st_size > MaxSettingsFileSize) return unusable(tooLong, path);
    // One byte more than allowed tells a file that grew since.
    QByteArray bytes(MaxSettingsFileSize + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + total, std::size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unusable(cannotRead, path);
        if (got == 0) break;
        total += got;
    }
#else
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (!info.isFile()) return unusable(notAFile, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unusable(cannotRead, path);
    QByteArray bytes = file.read(MaxSettingsFileSize + 1);
    const qsizetype total = bytes.size();
#endif
    if (total > MaxSettingsFileSize) return unusable(tooLong, path);
    bytes.truncate(total);
    return {true, bytes, {}};
}

bool somethingAt(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
} // namespace

QString SettingsFilePathFor(const QString& executablePath, bool folderWritable, const QString& configFolder) {
    const QFileInfo executable(executablePath);
    const QString fileName = executable.completeBaseName() + QStringLiteral(".ini");
    if (folderWritable) return QDir(executable.absolutePath()).filePath(fileName);
    return QDir(configFolder.isEmpty() ? QDir::homePath() : configFolder).filePath(fileName);
}

SettingsFile SettingsFileFor(const QString& executablePath, bool folderWritable, const QString& configFolder) {
    return SettingsFile(SettingsFilePathFor(executablePath, folderWritable, configFolder),
                        SettingsFilePathFor(executablePath, true, configFolder));
}

SettingsFile DefaultSettingsFile() {
    const QString executable = QCoreApplication::applicationFilePath();
    return SettingsFileFor(executable, CanWriteInFolder(QFileInfo(executable).absolutePath()),
                           QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString DefaultSettingsFilePath() { return DefaultSettingsFile().path(); }

SettingsFile::SettingsFile(QString path, QString readFallback)
    : m_path(std::move(path)), m_readFallback(std::move(readFallback)) {}

QString SettingsFile::readPath() const {
    return m_readFallback.isEmpty() || somethingAt(m_path) ? m_path : m_readFallback;
}

SavedLogin SettingsFile::readLogin() const {
    const FileBytes file = readBounded(readPath());
    if (!file.present || !file.failure.isEmpty()) return {};
    const IniDocument document = IniDocument::fromBytes(file.bytes);
    return {document.value(LoginSection, UserNameKey).value_or(QString()),
            document.value(LoginSection, UserPassKey).value_or(QString())};
}

QString SettingsFile::writeLogin(const SavedLogin& login) const {
    const auto holdsLineBreak = [](const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); };
    if (holdsLineBreak(login.username) || holdsLineBreak(login.userpass))
        return QStringLiteral("用户名或密码含有换行符，无法保存到设置文件：%1").arg(m_path);

    // Everything the file holds besides the two keys stays as it is. What is at the path must be a
    // settings file: a FIFO or a device is neither read nor replaced.
    const FileBytes existing = readBounded(readPath());
    if (!existing.failure.isEmpty()) return existing.failure;
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("无法创建设置文件所在的文件夹：%1").arg(info.absolutePath());
    IniDocument document = existing.present ? IniDocument::fromBytes(existing.bytes) : IniDocument();
    document.setValue(LoginSection, UserNameKey, login.username);
    document.setValue(LoginSection, UserPassKey, login.userpass);

    // A temporary file beside the old one takes the new text and then replaces it, so a crash leaves
    // either file whole. It may hold a password: only its owner may read it, from its first byte on.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("无法写入设置文件：%1").arg(m_path);
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return QStringLiteral("无法设置设置文件的访问权限：%1").arg(m_path);
    }
    const QByteArray bytes = document.toBytes();
    if (file.write(bytes) != bytes.size() || !file.commit()) return QStringLiteral("无法写入设置文件：%1").arg(m_path);
    return {};
}
