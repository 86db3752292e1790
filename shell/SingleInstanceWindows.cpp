#include "shell/SingleInstance.h"

#include <windows.h>

struct SingleInstance::Lock {
    HANDLE mutex = nullptr;
    ~Lock() {
        if (mutex) CloseHandle(mutex);
    }
};

SingleInstance::SingleInstance(QString lockPath)
    : m_path(lockPath.isEmpty() ? defaultLockPath() : std::move(lockPath)) {}

SingleInstance::~SingleInstance() { release(); }

// "Local\": the namespace of this logon session, so two users logged on at once each run one copy.
QString SingleInstance::defaultLockPath() { return QStringLiteral("Local\\quorvane-client-single-instance"); }

bool SingleInstance::acquire() {
    if (held()) return true;
    auto lock = std::make_unique<Lock>();
    lock->mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(m_path.utf16()));
    // The object existed already: another copy holds it (the handle opened to it is closed again).
    if (!lock->mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;
    m_lock = std::move(lock);
    return true;
}

void SingleInstance::release() { m_lock.reset(); }

bool SingleInstance::held() const { return m_lock != nullptr; }
