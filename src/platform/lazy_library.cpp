#include "platform/lazy_library.h"

#include <dlfcn.h>

#include "platform/system_log.h"

namespace qorvex::platform {

void LazyLibrary::load() {
    ::dlerror();
    // Bound at once, so a missing function shows here rather than in the middle of a transfer,
    // and kept to itself: the library's own calls between its functions never reach ours.
    handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* text = ::dlerror();
        error_ = text != nullptr ? text : file_ + ": cannot be loaded";
        system_log_error("", "Biblioteca não carregada: " + error_);
    }
}

void* LazyLibrary::symbol(const char* name) {
    std::call_once(once_, [this] { load(); });
    if (handle_ == nullptr) {
        return nullptr;
    }
    void* function = ::dlsym(handle_, name);
    if (function == nullptr) {
        // A library older than the one built against: that entry point fails, the others work.
        system_log_error("", "Função " + std::string(name) + " ausente em " + file_);
    }
    return function;
}

LazyLibrary& curl_library() {
    static LazyLibrary library("libcurl.so.4");
    return library;
}

LazyLibrary& pq_library() {
    static LazyLibrary library("libpq.so.5");
    return library;
}

} // namespace qorvex::platform
