#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace qorvex::platform {

std::string lock_file_name(const std::string& path) {
    return path + ".lock";
}

FileLock::~FileLock() {
    unlock();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileLock::lock(const std::string& path, unsigned new_file_mode) {
    unlock();
    // Read-only is enough for flock, and lets a user who may only read the data share the lock.
    const int fd = ::open(lock_file_name(path).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC,
                          static_cast<mode_t>(new_file_mode));
    if (fd < 0) {
        return errno;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return error;
        }
    }
    fd_ = fd;
    return 0;
}

void FileLock::unlock() {
    if (fd_ >= 0) {
        // Closing the only descriptor of the open file description releases the lock.
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace qorvex::platform
