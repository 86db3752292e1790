#include "shell/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

bool CanWriteInFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir()) return false;
    // A file of a name nobody else uses, gone when its handle closes.
    const QString probe = QDir(folder).filePath(QStringLiteral(".quorvane-write-check-%1").arg(GetCurrentProcessId()));
    const HANDLE file = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(probe).utf16()), GENERIC_WRITE, 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// 宋体 and Microsoft YaHei come with every Chinese Windows; the last one is for a system without
// them (Wine finds the machine's fonts).
QStringList ChineseFontFamilies() {
    return {QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC")};
}
