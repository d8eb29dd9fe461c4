#include "platform/file_append.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

// After a write cut short: the piece that went is cut off again, unless another writer appended
// behind it meanwhile (its line would go too); then the piece stays, as short as the disk made it.
void take_back(int fd, std::size_t written) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (end < 0 || ::fstat(fd, &st) != 0 || st.st_size != end) {
        return;
    }
    if (::ftruncate(fd, end - static_cast<off_t>(written)) != 0) {
        return;
    }
}

} // namespace

int append_to_file(const std::string& path, std::string_view data, unsigned new_file_mode,
                   AppendFlush flush) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          static_cast<mode_t>(new_file_mode));
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    const char* next = data.data();
    std::size_t left = data.size();
    // A regular file takes the whole write at once; the loop only finishes what a signal cut
    // short, or meets the error of a full disk on its second round.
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
    if (error != 0 && left < data.size()) {
        take_back(fd, data.size() - left);
    }
    if (error == 0 && flush == AppendFlush::to_disk && ::fdatasync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace qorvex::platform
