#include "platform/open_for_writing.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/tick.h"

namespace qorvex::platform {
namespace {

enum class LeaseAnswer { free, writing, cannot_tell };

LeaseAnswer ask_by_lease(int fd) {
    // A writer opening the file while the lease is held makes the kernel signal the holder, SIGIO
    // by default, which would end the process; SIGURG is ignored unless someone asks for it.
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) {
        return LeaseAnswer::cannot_tell;
    }
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return LeaseAnswer::free;
    }
    return errno == EAGAIN ? LeaseAnswer::writing : LeaseAnswer::cannot_tell;
}

bool all_digits(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

// The access mode of one open descriptor, from the octal "flags:" line of its fdinfo.
bool descriptor_writes(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags:", 0) == 0) {
            const long flags = std::strtol(line.c_str() + 6, nullptr, 8);
            return (flags & O_ACCMODE) != O_RDONLY;
        }
    }
    return false;
}

using FileKey = std::pair<dev_t, ino_t>;

void add_written_files(const std::string& pid, std::set<FileKey>& written) {
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) {
        return; // gone, or not ours to inspect
    }
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (all_digits(entry->d_name) && ::stat((fds + "/" + entry->d_name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && descriptor_writes("/proc/" + pid + "/fdinfo/" + entry->d_name)) {
            written.emplace(st.st_dev, st.st_ino);
        }
    }
    ::closedir(dir);
}

// One walk of every process's descriptors serves the files of a whole folder scan: it is reused
// for a second, a span the settle time and the check after each send cover.
bool written_by_some_process(dev_t device, ino_t inode) {
    static std::mutex mutex;
    static std::set<FileKey> written;
    static std::uint64_t taken_ms = 0;
    static bool taken = false;
    std::lock_guard lock(mutex);
    const std::uint64_t now = tick_ms();
    if (!taken || now - taken_ms >= 1000) {
        written.clear();
        if (DIR* proc = ::opendir("/proc")) {
            while (const dirent* entry = ::readdir(proc)) {
                if (all_digits(entry->d_name)) {
                    add_written_files(entry->d_name, written);
                }
            }
            ::closedir(proc);
        }
        taken_ms = now;
        taken = true;
    }
    return written.count({device, inode}) != 0;
}

} // namespace

bool open_for_writing(const std::string& path) {
    // Non-blocking: an open that would have to break another holder's lease fails instead of
    // waiting for it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == EWOULDBLOCK;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const LeaseAnswer answer = ask_by_lease(fd);
    ::close(fd);
    if (answer != LeaseAnswer::cannot_tell) {
        return answer == LeaseAnswer::writing;
    }
    return written_by_some_process(st.st_dev, st.st_ino);
}

} // namespace qorvex::platform
