#pragma once
// The libraries the client loads while it runs, and where they come from. On Linux they are the
// system's: libcurl by its soname, OpenSSL's provider modules from OpenSSL's own folder
// (RuntimeLibraries.cpp). On Windows they are the program's own: libcurl.dll beside the executable and
// the modules in the "ossl-modules" folder beside it (RuntimeLibrariesWindows.cpp), so that an
// installed or unpacked copy uses what it brought and nothing of the same name elsewhere on the machine.
#include <QByteArray>
#include <QString>
#include <curl/curl.h>
#include <type_traits>

// libcurl is loaded on the first request, not with the program: it brings libraries of its own, and
// loading them (symbol binding above all) would come before the first window. The transfer runs on a
// multi handle of its own, so that a cancel from the user-interface thread can wake its wait at once.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    CURLcode (*global_init)(long);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

// The library, or null with `failure` saying why; loaded and set up once per process.
const CurlLibrary* LoadCurlLibrary(QString& failure);

// The folder OpenSSL loads its provider modules from (the legacy one holds DES); empty: OpenSSL's own.
QByteArray OpenSslModulesFolder();

// Fills `curl` with what `find(name)` returns for each function; false when one is missing.
template <class TFind> bool ResolveCurlLibrary(CurlLibrary& curl, TFind find) {
    const auto resolve = [&find](const char* name, auto& function) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(find(name));
        return function != nullptr;
    };
    return resolve("curl_easy_init", curl.easy_init) && resolve("curl_easy_setopt", curl.easy_setopt) &&
           resolve("curl_easy_getinfo", curl.easy_getinfo) && resolve("curl_easy_cleanup", curl.easy_cleanup) &&
           resolve("curl_easy_strerror", curl.easy_strerror) && resolve("curl_global_init", curl.global_init) &&
           resolve("curl_multi_init", curl.multi_init) && resolve("curl_multi_add_handle", curl.multi_add_handle) &&
           resolve("curl_multi_remove_handle", curl.multi_remove_handle) &&
           resolve("curl_multi_perform", curl.multi_perform) && resolve("curl_multi_poll", curl.multi_poll) &&
           resolve("curl_multi_wakeup", curl.multi_wakeup) && resolve("curl_multi_info_read", curl.multi_info_read) &&
           resolve("curl_multi_cleanup", curl.multi_cleanup);
}
