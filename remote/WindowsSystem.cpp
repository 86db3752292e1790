#include "remote/WindowsSystem.h"

#include <QDir>
#include <QFileInfo>
#include <vector>
#include <windows.h>

QString ProgramFile() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        // A cut-off path comes back with the length equal to the buffer size, so only a shorter
        // length proves the whole path was read: 259 in a 260 buffer fits, 260 does not.
        if (length < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
        buffer.resize(buffer.size() * 2); // a long path was cut off: again with more room
    }
}

QString ProgramFolder() { return QFileInfo(ProgramFile()).absolutePath(); }

QString FileVersionText(const QString& path) {
    const QString none = QStringLiteral("0.0.0.0");
    const QString nativePath = QDir::toNativeSeparators(path); // outlives every use of `name`
    const auto* name = reinterpret_cast<const wchar_t*>(nativePath.utf16());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name, &ignored);
    if (size == 0) return none;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(name, 0, size, data.data())) return none;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
        infoSize < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != VS_FFI_SIGNATURE)
        return none;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(info->dwFileVersionMS))
        .arg(LOWORD(info->dwFileVersionMS))
        .arg(HIWORD(info->dwFileVersionLS))
        .arg(LOWORD(info->dwFileVersionLS));
}

QString LastErrorText() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    return message.isEmpty() ? QStringLiteral("错误 %1").arg(code)
                             : QStringLiteral("%1（错误 %2）").arg(message).arg(code);
}
