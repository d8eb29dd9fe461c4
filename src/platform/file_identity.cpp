/*
 * Condenses one statx result into a value that can be compared as a whole, and reads the real-time
 * clock in the same nanosecond unit as its timestamps.
 */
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

} // namespace

int file_identity(const std::string& path, FileIdentity& identity) {
    // Reset first, so a failure leaves the zero identity instead of values from an earlier call.
    identity = FileIdentity{};
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO, &st) != 0) {
        return errno;
    }
    if (S_ISDIR(st.stx_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(st.stx_mode)) {
        return EINVAL;
    }
    identity.size = static_cast<std::int64_t>(st.stx_size);
    identity.modified_ns = nanoseconds(st.stx_mtime);
    identity.changed_ns = nanoseconds(st.stx_ctime);
    identity.inode = st.stx_ino;
    identity.device = makedev(st.stx_dev_major, st.stx_dev_minor);
    return 0;
}

std::int64_t file_clock_now_ns() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

} // namespace qorvex::platform
