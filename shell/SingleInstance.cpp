#include "shell/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

struct SingleInstance::Lock {
    explicit Lock(const QString& path) : file(path) {}
    QLockFile file;
};

SingleInstance::SingleInstance(QString lockPath)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : std::move(lockPath)) {}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("quorvane-client.lock"));
}

bool SingleInstance::acquire() {
    if (held()) return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<Lock>(m_path);
    QLockFile& file = m_lock->file;
    file.setStaleLockTime(0); // stale only when its process is gone, never by age
    if (file.tryLock(0)) return true;
    // A lock left by a copy that no longer runs is removed and taken over.
    if (file.error() == QLockFile::LockFailedError && file.removeStaleLockFile() && file.tryLock(0)) return true;
    m_lock.reset();
    return false;
}

void SingleInstance::release() {
    if (m_lock) m_lock->file.unlock();
    m_lock.reset();
}

bool SingleInstance::held() const { return m_lock && m_lock->file.isLocked(); }
