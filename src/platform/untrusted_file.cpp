#include "platform/untrusted_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qorvex::platform {
namespace {

UntrustedStatus status_of(int error, int* error_code) {
    if (error_code != nullptr) {
        *error_code = error;
    }
    switch (error) {
    case 0:
        return UntrustedStatus::ok;
    case ENOENT:
        return UntrustedStatus::missing;
    case ELOOP:
        return UntrustedStatus::link;
    case EISDIR:
    case EINVAL:
    case ENXIO: // a FIFO with no writer, a socket
        return UntrustedStatus::not_regular;
    default:
        return UntrustedStatus::failed;
    }
}

// The kind and identity of an open descriptor; closes it when it is refused.
UntrustedStatus check_opened(int& fd, FileIdentity& identity, const FileIdentity* expected,
                             int* error_code) {
    UntrustedStatus status = status_of(descriptor_identity(fd, identity), error_code);
    if (status == UntrustedStatus::ok && expected != nullptr &&
        (identity.inode != expected->inode || identity.device != expected->device)) {
        status = UntrustedStatus::replaced;
    }
    if (status != UntrustedStatus::ok) {
        ::close(fd);
        fd = -1;
    }
    return status;
}

// Opened with O_NONBLOCK so that a FIFO put under the name cannot hold the open; regular files
// ignore the flag, which is cleared again for what follows.
int open_no_follow(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

UntrustedStatus entry_identity(const std::string& path, FileIdentity& identity, int* error_code) {
    return status_of(entry_file_identity(path, identity), error_code);
}

bool owned_by_this_user(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

ReadOnlyFile::~ReadOnlyFile() {
    close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
    }
    return *this;
}

std::int64_t ReadOnlyFile::read(char* data, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, data, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

bool ReadOnlyFile::rewind() {
    return ::lseek(fd_, 0, SEEK_SET) == 0;
}

std::FILE* ReadOnlyFile::release_as_stream() {
    std::FILE* stream = fd_ < 0 ? nullptr : ::fdopen(fd_, "rb");
    if (stream != nullptr) {
        fd_ = -1;
    }
    return stream;
}

void ReadOnlyFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

UntrustedStatus open_untrusted(const std::string& path, ReadOnlyFile& file,
                               const FileIdentity* expected, int* error_code) {
    file.close();
    int fd = open_no_follow(path, O_RDONLY);
    if (fd < 0) {
        return status_of(errno, error_code);
    }
    const UntrustedStatus status = check_opened(fd, file.identity_, expected, error_code);
    file.fd_ = fd;
    return status;
}

std::FILE* open_for_writing_no_follow(const std::string& path, WriteMode mode,
                                      UntrustedStatus& status, int* error_code) {
    int flags = O_WRONLY | O_CREAT;
    if (mode == WriteMode::create_new) {
        flags |= O_EXCL;
    }
    int fd = open_no_follow(path, flags, 0666);
    if (fd < 0) {
        // O_EXCL reports a link under the name as a taken name.
        status = status_of(errno, error_code);
        return nullptr;
    }
    FileIdentity identity;
    status = check_opened(fd, identity, nullptr, error_code);
    if (status != UntrustedStatus::ok) {
        return nullptr;
    }
    struct stat info {};
    // A second name would make this write land in a file that lives elsewhere as well.
    if (::fstat(fd, &info) != 0 || info.st_nlink != 1) {
        ::close(fd);
        status = UntrustedStatus::replaced;
        return nullptr;
    }
    // "w" of fdopen empties nothing: the file keeps its contents unless replace asks otherwise.
    std::FILE* stream =
        mode != WriteMode::replace || ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (stream == nullptr) {
        status = status_of(errno == 0 ? EIO : errno, error_code);
        ::close(fd);
    }
    return stream;
}

} // namespace qorvex::platform
