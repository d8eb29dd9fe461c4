#include "platform/instance_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

// The holder's line is short; a file grown by someone else is not read whole.
constexpr std::size_t kHolderLimit = 512;

std::string read_holder(int fd) {
    char buffer[kHolderLimit];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

} // namespace

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int InstanceLock::try_lock(const std::string& file, const std::string& holder,
                           std::string& other_holder) {
    // Not inherited by the programs the process starts: the lock ends with this process.
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0640);
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    int result = 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        result = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        if (result == EWOULDBLOCK) {
            other_holder = read_holder(fd);
        }
        ::close(fd);
        return result;
    }
    // The holder's line is only information for the refused: a failed write keeps the lock.
    const std::string line = "processo " + std::to_string(::getpid()) + ", " + holder;
    if (::ftruncate(fd, 0) == 0) {
        (void)::pwrite(fd, line.data(), line.size(), 0);
    }
    fd_ = fd;
    return 0;
}

} // namespace qorvex::platform
