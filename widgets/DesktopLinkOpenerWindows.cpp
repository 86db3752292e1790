// Links on Windows: a scheme has a handler when the registry's classes (the machine's and the user's,
// seen together under HKEY_CLASSES_ROOT) name a command that opens it, as a program registers itself
// for its links ("tencent" by QQ). The link is then handed to the shell, which runs that command.
#include "widgets/Prompter.h"

#include <QDesktopServices>
#include <QUrl>
#include <windows.h>

std::optional<bool> DesktopLinkOpener::hasHandler(const QString& scheme) {
    if (scheme.isEmpty()) return false;
    const QString key = scheme + QStringLiteral("\\shell\\open\\command");
    DWORD size = 0;
    const LSTATUS status = RegGetValueW(HKEY_CLASSES_ROOT, reinterpret_cast<const wchar_t*>(key.utf16()), nullptr,
                                        RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return std::nullopt;
    return size > sizeof(wchar_t); // more than the terminating zero: a command
}

bool DesktopLinkOpener::open(const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }
