#include "platform/file_append.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qorvex::platform {

int append_to_file(const std::string& path, std::string_view data, unsigned new_file_mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          static_cast<mode_t>(new_file_mode));
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    const char* next = data.data();
    std::size_t left = data.size();
    // A regular file takes the whole write at once; the loop only finishes what a signal or a full
    // disk cut short.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace qorvex::platform
