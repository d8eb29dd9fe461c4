#include "platform/file_info.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qorvex::platform {

int query_file(const std::string& path, FileInfo& info) {
    info = FileInfo{};
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) != 0) {
        return errno;
    }
    info.is_folder = S_ISDIR(st.stx_mode);
    info.size = static_cast<std::int64_t>(st.stx_size);
    info.modified = {st.stx_mtime.tv_sec, static_cast<std::int32_t>(st.stx_mtime.tv_nsec)};
    // statx can succeed without a birth time; its mask tells, and then birth stays zero and means
    // nothing.
    if ((st.stx_mask & STATX_BTIME) != 0) {
        info.has_birth = true;
        info.birth = {st.stx_btime.tv_sec, static_cast<std::int32_t>(st.stx_btime.tv_nsec)};
    }
    return 0;
}

// Any lstat failure, such as a folder that may not be searched, also gives false.
bool entry_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool folder_writable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::uint64_t> free_bytes(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    // Some file systems (btrfs) count no inodes at all: f_files is then 0.
    if (st.f_files > 0 && st.f_favail == 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

} // namespace qorvex::platform
