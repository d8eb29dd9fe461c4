#include "platform/file_info.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
    if ((st.stx_mask & STATX_BTIME) != 0) {
        info.has_birth = true;
        info.birth = {st.stx_btime.tv_sec, static_cast<std::int32_t>(st.stx_btime.tv_nsec)};
    }
    return 0;
}

bool entry_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool folder_writable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

} // namespace qorvex::platform
