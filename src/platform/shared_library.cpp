/*
 * Loads a shared object in stages: the path is checked, the file opened, its descriptor checked,
 * and the loader pointed at that descriptor. A failed check or open ends the load with its status.
 * A successful load moves the handle into a SharedLibrary, which has one owner at a time and calls
 * dlclose when it goes.
 */
#include "platform/shared_library.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace qorvex::platform {

struct SharedLibraryAccess {
    static void adopt(SharedLibrary& library, void* handle) {
        // Assigning an empty library first unloads whatever the target held before.
        library = SharedLibrary();
        library.handle_ = handle;
    }
};

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this test a self-move would close the handle and then keep it.
    if (this != &other) {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void* SharedLibrary::symbol(const char* name) const {
    return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

LibraryLoad load_protected_library(const std::string& path, SharedLibrary& library) {
    LibraryLoad result;
    // Whoever may write the plug-in's folder may put another file under its name.
    result.status = check_protected_path(path, result.error_code);
    if (result.status != ProtectedFileStatus::ok) {
        return result;
    }
    // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        result.error_code = errno;
        result.status = result.error_code == ENOENT ? ProtectedFileStatus::missing
                                                    : ProtectedFileStatus::unreadable;
        return result;
    }
    // The name may lead to another file since the path check, so the opened one is examined
    // itself.
    result.status = check_protected_descriptor(fd, result.error_code);
    if (result.status == ProtectedFileStatus::ok) {
        // The loader opens the descriptor's own file through /proc, never the name again.
        const std::string through_descriptor = "/proc/self/fd/" + std::to_string(fd);
        ::dlerror();
        // RTLD_NOW makes an unresolved function fail here instead of at its first call.
        void* handle = ::dlopen(through_descriptor.c_str(), RTLD_NOW | RTLD_LOCAL);
        // On failure status stays ok and library keeps its earlier content; only load_error tells.
        if (handle == nullptr) {
            const char* text = ::dlerror();
            result.load_error = text != nullptr ? text : "dlopen";
        } else {
            SharedLibraryAccess::adopt(library, handle);
        }
    }
    ::close(fd);
    return result;
}

} // namespace qorvex::platform
