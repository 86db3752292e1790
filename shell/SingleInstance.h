#pragma once
// One copy of the client per user. On Linux a lock file in the user's runtime folder: a copy that
// crashed or was killed leaves a lock that names a dead process, which the next start takes over
// (SingleInstance.cpp). On Windows a named mutex in the namespace of the user's logon session, which
// the system removes with the last process that holds it (SingleInstanceWindows.cpp).
#include <QString>
#include <memory>

class SingleInstance {
public:
    // `lockPath` (the lock file; on Windows the mutex's name) empty: the per-user default.
    explicit SingleInstance(QString lockPath = QString());
    ~SingleInstance();

    // False when another running copy holds the lock.
    bool acquire();
    void release();
    bool held() const;
    QString path() const { return m_path; }

    static QString defaultLockPath();

private:
    struct Lock;
    QString m_path;
    std::unique_ptr<Lock> m_lock;
};
