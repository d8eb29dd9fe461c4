#include "platform/atomic_write.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex::platform {

namespace {

// Closes a descriptor and removes the temporary file unless the rename took it.
class TempFile {
public:
    TempFile() = default;
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates target + ".~" + six random hex digits; the suffix keeps the temporary out of masks
    // such as "*.ini" that other programs watch.
    int create(const std::string& target, unsigned mode) {
        thread_local std::mt19937 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::array<char, 16> suffix{};
            std::snprintf(suffix.data(), suffix.size(), ".~%06x",
                          static_cast<unsigned>(random() & 0xFFFFFFu));
            std::string name = target + suffix.data();
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                  static_cast<mode_t>(mode));
            if (fd >= 0) {
                fd_ = fd;
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST) {
                return errno;
            }
        }
        return EEXIST;
    }

    int fd() const { return fd_; }

    // Flushes, closes and renames the temporary over target, then flushes the folder.
    int commit(const std::string& target, Flush flush = Flush::to_disk) {
        if (flush == Flush::to_disk && ::fsync(fd_) != 0) {
            return errno;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            return errno;
        }
        if (::rename(name_.c_str(), target.c_str()) != 0) {
            return errno;
        }
        name_.clear();
        if (flush == Flush::to_disk) {
            sync_parent(target);
        }
        return 0;
    }

private:
    // Some file systems refuse fsync on a folder; the file itself is already safe then.
    static void sync_parent(const std::string& target) {
        const auto slash = target.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }

    int fd_ = -1;
    std::string name_;
};

// The file a symbolic link leads to, so the link survives the rename; the path itself otherwise.
std::string resolve_target(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string resolved = real;
    std::free(real);
    return resolved;
}

int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int copy_contents(int from, int to) {
    // copy_file_range lets the file system share or copy blocks without a trip through user space;
    // where it cannot (another file system, an old kernel), a plain read and write loop does it.
    bool use_range = true;
    std::array<char, 1 << 17> buffer{};
    for (;;) {
        if (use_range) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                return 0;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                return errno;
            }
            use_range = false;
        }
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (const int error = write_all(to, buffer.data(), static_cast<std::size_t>(got))) {
            return error;
        }
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

int replace_file_contents(const std::string& path, std::string_view contents,
                          unsigned new_file_mode, Flush flush) {
    const std::string target = resolve_target(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    TempFile temp;
    if (const int error = temp.create(target, new_file_mode)) {
        return error;
    }
    if (existed) {
        // Only root may give a file away; everybody else keeps the file as their own.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
        }
        if (::fchmod(temp.fd(), old.st_mode & 07777) != 0) {
            return errno;
        }
    }
    if (const int error = write_all(temp.fd(), contents.data(), contents.size())) {
        return error;
    }
    return temp.commit(target, flush);
}

int copy_file_replacing(const std::string& from, const std::string& to) {
    const Descriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        return errno;
    }
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.st_mode)) {
        return EISDIR;
    }
    const std::string target = resolve_target(to);
    TempFile temp;
    if (const int error = temp.create(target, st.st_mode & 0777)) {
        return error;
    }
    if (const int error = copy_contents(source.get(), temp.fd())) {
        return error;
    }
    const std::array<timespec, 2> times{st.st_atim, st.st_mtim};
    if (::futimens(temp.fd(), times.data()) != 0) {
        return errno;
    }
    return temp.commit(target);
}

} // namespace qorvex::platform
