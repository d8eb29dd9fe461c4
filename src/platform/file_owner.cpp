/*
 * Reads a file only after its open descriptor has passed checks of kind, owner and write bits.
 * read_protected_file opens and closes the descriptor; in between, check_and_read runs
 * check_protected_descriptor and then reads up to the size limit. A refusal travels back as a
 * status with empty contents.
 */
#include "platform/file_owner.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {

namespace {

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
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return ProtectedFileStatus::foreign_owner;
    }
    // Mode 0644 passes; 0664 has the group's write bit and is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return ProtectedFileStatus::writable_by_others;
    }
    return ProtectedFileStatus::ok;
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
