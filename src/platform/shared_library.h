#pragma once

// Loading code from a shared object. Only a file nobody else may have changed is loaded: a regular
// file owned by the running user or by root that neither its group nor other users can write. The
// checks are made on the open file and the loader maps that same open file, so the file cannot be
// swapped between the check and the load.

#include <string>

#include "platform/file_owner.h"

namespace qorvex::platform {

// A loaded shared object; unloaded when the object is destroyed.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    // The address of an exported symbol, nullptr when there is none.
    void* symbol(const char* name) const;

private:
    friend struct SharedLibraryAccess;
    void* handle_ = nullptr;
};

struct LibraryLoad {
    // The file checks (file_owner.h); ok also when the checks passed but the loader refused the
    // file, which load_error then explains.
    ProtectedFileStatus status = ProtectedFileStatus::unreadable;
    int error_code = 0;     // errno with missing and unreadable
    std::string load_error; // the loader's text when a checked file could not be loaded
};

// Checks the file and loads it with every symbol bound at once, its symbols kept to itself.
// library holds it when the result has status ok and an empty load_error.
LibraryLoad load_protected_library(const std::string& path, SharedLibrary& library);

} // namespace qorvex::platform
