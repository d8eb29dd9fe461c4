#include "platform/file_owner.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qorvex::platform {

namespace {

// Owner and write bits, the same for a file and a folder.
ProtectedFileStatus check_owner_and_bits(const struct stat& info) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return ProtectedFileStatus::foreign_owner;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return ProtectedFileStatus::writable_by_others;
    }
    return ProtectedFileStatus::ok;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

ProtectedFileStatus as_folder_fault(ProtectedFileStatus status) {
    switch (status) {
    case ProtectedFileStatus::foreign_owner:
        return ProtectedFileStatus::folder_foreign_owner;
    case ProtectedFileStatus::writable_by_others:
        return ProtectedFileStatus::folder_writable_by_others;
    case ProtectedFileStatus::missing:
    case ProtectedFileStatus::not_regular:
        // A name whose folder is missing or no folder cannot be a file either.
        return ProtectedFileStatus::missing;
    default:
        return status;
    }
}

// Builds a fresh result, so bytes read before a late failure are dropped.
ProtectedFile failure(ProtectedFileStatus status, int error_code = 0) {
    ProtectedFile result;
    result.status = status;
    result.error_code = error_code;
    return result;
}

// The checks and the read, on an open descriptor.
ProtectedFile check_and_read(int fd, std::size_t max_size) {
    int error_code = 0;
    const ProtectedFileStatus status = check_protected_descriptor(fd, error_code);
    if (status != ProtectedFileStatus::ok) {
        return failure(status, error_code);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return failure(ProtectedFileStatus::unreadable, errno);
    }
    // Refuses by the reported size before reading; the file may still grow, so the loop checks
    // again.
    if (static_cast<std::size_t>(info.st_size) > max_size) {
        return failure(ProtectedFileStatus::too_large);
    }
    ProtectedFile result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failure(ProtectedFileStatus::unreadable, errno);
        }
        if (got == 0) {
            break;
        }
        result.contents.append(buffer, static_cast<std::size_t>(got));
        // Tested after each append, so contents overshoots by at most one buffer before it is
        // given up. Exactly max_size bytes still pass.
        if (result.contents.size() > max_size) {
            return failure(ProtectedFileStatus::too_large);
        }
    }
    result.status = ProtectedFileStatus::ok;
    return result;
}

} // namespace

ProtectedFileStatus check_protected_descriptor(int fd, int& error_code) {
    error_code = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error_code = errno;
        return ProtectedFileStatus::unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        return ProtectedFileStatus::not_regular;
    }
    return check_owner_and_bits(info);
}

ProtectedFileStatus check_protected_folder(const std::string& path, int& error_code) {
    error_code = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error_code = errno;
        return error_code == ENOENT ? ProtectedFileStatus::missing
                                    : ProtectedFileStatus::unreadable;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ProtectedFileStatus::not_regular;
    }
    return check_owner_and_bits(info);
}

ProtectedFileStatus check_protected_path(const std::string& path, int& error_code) {
    std::vector<std::string> folders{folder_of(path)};
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char target[PATH_MAX];
        if (::realpath(path.c_str(), target) != nullptr) {
            folders.push_back(folder_of(target));
        }
    }
    for (const std::string& folder : folders) {
        const ProtectedFileStatus status = check_protected_folder(folder, error_code);
        if (status != ProtectedFileStatus::ok) {
            return as_folder_fault(status);
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error_code = errno;
        return error_code == ENOENT ? ProtectedFileStatus::missing
                                    : ProtectedFileStatus::unreadable;
    }
    const ProtectedFileStatus status = check_protected_descriptor(fd, error_code);
    ::close(fd);
    return status;
}

ProtectedFile read_protected_file(const std::string& path, std::size_t max_size) {
    // O_NONBLOCK keeps a FIFO put in the file's place from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, before a later call can change errno.
        const int error = errno;
        return failure(error == ENOENT ? ProtectedFileStatus::missing
                                       : ProtectedFileStatus::unreadable,
                       error);
    }
    ProtectedFile result = check_and_read(fd, max_size);
    ::close(fd);
    return result;
}

} // namespace qorvex::platform
