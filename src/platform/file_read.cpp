/*
 * Loads a file chunk by chunk until read reports its end, and returns either the complete contents
 * or an errno with an empty string.
 */
#include "platform/file_read.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {

int read_whole_file(const std::string& path, std::string& contents) {
    contents.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    struct stat st {};
    // A folder can be opened read-only, so it is told apart here. If fstat itself fails, st stays
    // zero and the read goes ahead.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else {
        // Only a hint for the allocation: files in /proc report size 0 yet have content.
        if (st.st_size > 0) {
            contents.reserve(static_cast<std::size_t>(st.st_size));
        }
        std::array<char, 1 << 16> buffer{};
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got == 0) {
                break;
            }
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                break;
            }
            contents.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (error != 0) {
        contents.clear();
    }
    return error;
}

} // namespace qorvex::platform
