#pragma once

// A shared library the programs call but load only when first used. An idle agent calls neither
// libcurl nor libpq, and linking them pulls in some forty libraries (TLS, Kerberos, LDAP, IDN,
// compression) whose mapped pages and relocations were most of its resident memory. The entry
// points the project calls are defined by one unit per library (lazy_curl.cpp, lazy_pq.cpp),
// which includes the library's own header so every signature is the library's, and forwards
// each call to the real function found here.

#include <mutex>
#include <string>

namespace qorvex::platform {

class LazyLibrary {
public:
    explicit LazyLibrary(std::string file) : file_(std::move(file)) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's function `name`, nullptr when the library or the name cannot be loaded. The
    // library is loaded once, by whichever thread comes first; a failure is written to the
    // system log once and stays: calls keep failing the way the library reports failure.
    void* symbol(const char* name);
    // Why the library could not be loaded ("libcurl.so.4: cannot open shared object file ..."),
    // empty when it was loaded or has not been needed yet. Stays valid and unchanged once set.
    const std::string& error() const { return error_; }
    // Tests: the file loaded in place of the library's own, for the failure path; only before
    // the first symbol() of the process.
    void replace_file(std::string file) { file_ = std::move(file); }

private:
    void load();

    std::string file_;
    std::once_flag once_;
    void* handle_ = nullptr;
    std::string error_;
};

// The libraries loaded this way; each unit's entry points go through its own.
LazyLibrary& curl_library();
LazyLibrary& pq_library();

// A function of `library` by its declared type: `lazy_function<decltype(&PQstatus)>(...)`.
template <class Function>
Function lazy_function(LazyLibrary& library, const char* name) {
    return reinterpret_cast<Function>(library.symbol(name));
}

} // namespace qorvex::platform

// Inside one of the library's own entry points: `real` is the library's function of that name,
// resolved once (nullptr when it cannot be loaded).
#define QORVEX_LAZY_REAL(library, name)                                                            \
    static const auto real = ::qorvex::platform::lazy_function<decltype(&name)>(library, #name)
