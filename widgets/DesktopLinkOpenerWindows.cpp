// Links on Windows: a scheme has a handler when the registry's classes (the user's, then the machine's)
// name a command that opens it, as a program registers itself for its links ("tencent" by QQ). The link
// is then handed to the shell, which runs that command.
#include "widgets/Prompter.h"

#include <windows.h>

#include <shellapi.h> // needs windows.h first

std::optional<bool> DesktopLinkOpener::hasHandler(const QString& scheme) {
    if (scheme.isEmpty()) return false;
    // HKEY_CLASSES_ROOT is the user's classes over the machine's; read as such, one after the other (Wine's
    // HKEY_CLASSES_ROOT shows the machine's only).
    const QString key = QStringLiteral("Software\\Classes\\") + scheme + QStringLiteral("\\shell\\open\\command");
    bool unknown = false;
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        DWORD size = 0;
        const LSTATUS status =
            RegGetValueW(root, reinterpret_cast<const wchar_t*>(key.utf16()), nullptr,
                         RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr, &size);
        if (status == ERROR_SUCCESS && size > sizeof(wchar_t)) return true; // more than the terminating zero
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND) unknown = true;
    }
    if (unknown) return std::nullopt;
    return false;
}

// The shell itself (as QDesktopServices does on the windows platform, but on any platform): above 32 is
// success.
bool DesktopLinkOpener::open(const QString& address) {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"open", reinterpret_cast<const wchar_t*>(address.utf16()), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}
