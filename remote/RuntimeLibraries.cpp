/*
 * Loads the system's libcurl by its soname at most once per process, resolves every function
 * through dlsym and then starts libcurl's global state. The library pointer or the failure text
 * stays in function statics, so a failed load is never retried and each later call reports the
 * same reason.
 */
#include "remote/RuntimeLibraries.h"

#include <dlfcn.h>

namespace {
constexpr const char* CurlLibraryName = "libcurl.so.4";
} // namespace

// Loaded with its symbols kept local, so that the libraries the program starts with never search it.
const CurlLibrary* LoadCurlLibrary(QString& failure) {
    static QString loadFailure;
    static const CurlLibrary* const library = []() -> const CurlLibrary* {
        void* handle = dlopen(CurlLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loadFailure = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        static CurlLibrary curl{};
        if (!ResolveCurlLibrary(curl, [handle](const char* name) { return dlsym(handle, name); })) {
            loadFailure = QString::fromLocal8Bit(dlerror());
            return nullptr;
        }
        curl.global_init(CURL_GLOBAL_DEFAULT);
        return &curl;
    }();
    if (!library)
        failure = QStringLiteral("无法加载网络库%1：%2").arg(QString::fromLatin1(CurlLibraryName), loadFailure);
    return library;
}

// Empty: the cipher leaves OpenSSL's own module search path as it is.
QByteArray OpenSslModulesFolder() { return {}; }
