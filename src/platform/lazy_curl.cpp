// The libcurl entry points the project calls, each forwarding to libcurl once it is loaded
// (lazy_library.h). Without the library every call fails as libcurl reports failure: no handle,
// CURLE_FAILED_INIT, and curl_easy_strerror gives the loader's reason.

#include <cstdarg>
#include <curl/curl.h>

#include "platform/lazy_library.h"

// The variadic signatures are libcurl's own, whose last named parameter is an enum; clang
// warns that va_start after an enum could be undefined, but an enum of int range is passed as
// an int, and the compiler checks these definitions against the header's declarations.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

using qorvex::platform::curl_library;

// The setopt functions are variadic: the one argument is passed on with the type libcurl reads
// for the option, which it encodes in the option's number.
using AnyFunction = void (*)();

template <class Real, class Handle, class Option>
auto set_option(Real real, Handle handle, Option option, va_list args) {
    const long kind = static_cast<long>(option) / 10000 * 10000;
    switch (kind) {
    case CURLOPTTYPE_LONG:
        return real(handle, option, va_arg(args, long));
    case CURLOPTTYPE_FUNCTIONPOINT:
        return real(handle, option, va_arg(args, AnyFunction));
    case CURLOPTTYPE_OFF_T:
        return real(handle, option, va_arg(args, curl_off_t));
    default: // OBJECTPOINT (strings, lists, callback data) and BLOB: a pointer
        return real(handle, option, va_arg(args, void*));
    }
}

curl_version_info_data g_no_version = {};

} // namespace

CURLcode curl_global_init(long flags) {
    QORVEX_LAZY_REAL(curl_library(), curl_global_init);
    return real != nullptr ? real(flags) : CURLE_FAILED_INIT;
}

curl_version_info_data* curl_version_info(CURLversion stamp) {
    QORVEX_LAZY_REAL(curl_library(), curl_version_info);
    // Version 0 without the library: callers read fields of the answer, never test it for null.
    return real != nullptr ? real(stamp) : &g_no_version;
}

const char* curl_easy_strerror(CURLcode code) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_strerror);
    return real != nullptr ? real(code) : curl_library().error().c_str();
}

CURL* curl_easy_init(void) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_init);
    return real != nullptr ? real() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_cleanup);
    if (real != nullptr) {
        real(curl);
    }
}

void curl_easy_reset(CURL* curl) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_reset);
    if (real != nullptr) {
        real(curl);
    }
}

CURLcode curl_easy_perform(CURL* curl) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_perform);
    return real != nullptr ? real(curl) : CURLE_FAILED_INIT;
}

// The header's three-argument macros are kept off these definitions by the parentheses.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_setopt);
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    va_list args;
    va_start(args, option);
    const CURLcode result = set_option(real, curl, option, args);
    va_end(args);
    return result;
}

CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    QORVEX_LAZY_REAL(curl_library(), curl_easy_getinfo);
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    // Every kind of information is answered through a pointer to the caller's variable.
    va_list args;
    va_start(args, info);
    void* answer = va_arg(args, void*);
    va_end(args);
    return real(curl, info, answer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* data) {
    QORVEX_LAZY_REAL(curl_library(), curl_slist_append);
    return real != nullptr ? real(list, data) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    QORVEX_LAZY_REAL(curl_library(), curl_slist_free_all);
    if (real != nullptr) {
        real(list);
    }
}

curl_mime* curl_mime_init(CURL* easy) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_init);
    return real != nullptr ? real(easy) : nullptr;
}

void curl_mime_free(curl_mime* mime) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_free);
    if (real != nullptr) {
        real(mime);
    }
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_addpart);
    return real != nullptr ? real(mime) : nullptr;
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t datasize) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_data);
    return real != nullptr ? real(part, data, datasize) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_encoder(curl_mimepart* part, const char* encoding) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_encoder);
    return real != nullptr ? real(part, encoding) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* filename) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_filename);
    return real != nullptr ? real(part, filename) : CURLE_FAILED_INIT;
}

CURLcode curl_mime_type(curl_mimepart* part, const char* mimetype) {
    QORVEX_LAZY_REAL(curl_library(), curl_mime_type);
    return real != nullptr ? real(part, mimetype) : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init(void) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_init);
    return real != nullptr ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi_handle) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_cleanup);
    return real != nullptr ? real(multi_handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi_handle, CURL* curl_handle) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_add_handle);
    return real != nullptr ? real(multi_handle, curl_handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi_handle, CURL* curl_handle) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_remove_handle);
    return real != nullptr ? real(multi_handle, curl_handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi_handle, int* running_handles) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_perform);
    return real != nullptr ? real(multi_handle, running_handles) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi_handle, curl_waitfd extra_fds[], unsigned int extra_nfds,
                          int timeout_ms, int* ret) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_poll);
    return real != nullptr ? real(multi_handle, extra_fds, extra_nfds, timeout_ms, ret)
                           : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_fdset(CURLM* multi_handle, fd_set* read_fd_set, fd_set* write_fd_set,
                           fd_set* exc_fd_set, int* max_fd) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_fdset);
    return real != nullptr ? real(multi_handle, read_fd_set, write_fd_set, exc_fd_set, max_fd)
                           : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi_handle, int* msgs_in_queue) {
    QORVEX_LAZY_REAL(curl_library(), curl_multi_info_read);
    return real != nullptr ? real(multi_handle, msgs_in_queue) : nullptr;
}

CURLSH* curl_share_init(void) {
    QORVEX_LAZY_REAL(curl_library(), curl_share_init);
    return real != nullptr ? real() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    QORVEX_LAZY_REAL(curl_library(), curl_share_cleanup);
    return real != nullptr ? real(share) : CURLSHE_INVALID;
}

CURLSHcode(curl_share_setopt)(CURLSH* share, CURLSHoption option, ...) {
    QORVEX_LAZY_REAL(curl_library(), curl_share_setopt);
    if (real == nullptr) {
        return CURLSHE_INVALID;
    }
    // The share options are not numbered by type: what to share is an int, the lock functions
    // are functions, the lock functions' data a pointer.
    va_list args;
    va_start(args, option);
    CURLSHcode result = CURLSHE_BAD_OPTION;
    switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
        result = real(share, option, va_arg(args, int));
        break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
        result = real(share, option, va_arg(args, AnyFunction));
        break;
    case CURLSHOPT_USERDATA:
        result = real(share, option, va_arg(args, void*));
        break;
    default:
        break;
    }
    va_end(args);
    return result;
}
