#include "platform/file_identity.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qorvex::platform {
namespace {

// Folds both fields into one count: 2 s and 5 ns become 2'000'000'005.
std::int64_t nanoseconds(const struct statx_timestamp& t) {
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// statx of dirfd and path with flags, into identity: ELOOP for a symbolic link (seen only with
// AT_SYMLINK_NOFOLLOW), EISDIR for a folder, EINVAL for anything else that is not a regular file;
// identity then describes that entry.
int identity_of(int dirfd, const char* path, int flags, FileIdentity& identity) {
    identity = FileIdentity{};
    struct statx st {};
    if (::statx(dirfd, path, flags | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO, &st) != 0) {
        return errno;
    }
    identity.size = static_cast<std::int64_t>(st.stx_size);
    identity.modified_ns = nanoseconds(st.stx_mtime);
    identity.changed_ns = nanoseconds(st.stx_ctime);
    identity.inode = st.stx_ino;
    identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    if (S_ISLNK(st.stx_mode)) {
        return ELOOP;
    }
    if (S_ISDIR(st.stx_mode)) {
        return EISDIR;
    }
    return S_ISREG(st.stx_mode) ? 0 : EINVAL;
}

} // namespace

int file_identity(const std::string& path, FileIdentity& identity) {
    return identity_of(AT_FDCWD, path.c_str(), 0, identity);
}

int entry_file_identity(const std::string& path, FileIdentity& identity) {
    return identity_of(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, identity);
}

int descriptor_identity(int fd, FileIdentity& identity) {
    return identity_of(fd, "", AT_EMPTY_PATH, identity);
}

std::int64_t file_clock_now_ns() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

} // namespace qorvex::platform
