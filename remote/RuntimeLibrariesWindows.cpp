#include "remote/RuntimeLibraries.h"

#include "remote/WindowsSystem.h"

#include <QDir>
#include <windows.h>

namespace {
constexpr const wchar_t* CurlLibraryName = L"libcurl.dll";
} // namespace

// Loaded by its full path beside the executable (never from the current folder or the search path);
// the libraries it needs in turn are looked for in its own folder first.
const CurlLibrary* LoadCurlLibrary(QString& failure) {
    static const QString path = QDir(ProgramFolder()).filePath(QString::fromWCharArray(CurlLibraryName));
    static QString loadFailure;
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        const HMODULE handle = LoadLibraryExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                              nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!handle) {
            loadFailure = LastErrorText();
            return nullptr;
        }
        static CurlLibrary curl{};
        const auto find = [handle](const char* name) {
            // The common type of function addresses; converted to each function's own type.
            return reinterpret_cast<void (*)()>(GetProcAddress(handle, name));
        };
        if (!ResolveCurlLibrary(curl, find)) {
            loadFailure = LastErrorText();
            return nullptr;
        }
        curl.global_init(CURL_GLOBAL_DEFAULT);
        return &curl;
    }();
    if (!library) failure = QStringLiteral("无法加载网络库%1：%2").arg(QDir::toNativeSeparators(path), loadFailure);
    return library;
}

// OpenSSL opens the module by a path in the system's ANSI code page.
QByteArray OpenSslModulesFolder() {
    return QDir::toNativeSeparators(QDir(ProgramFolder()).filePath(QStringLiteral("ossl-modules"))).toLocal8Bit();
}
