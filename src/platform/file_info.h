#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qorvex::platform {

// A moment as seconds and nanoseconds since 1970-01-01 UTC.
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

struct FileInfo {
    bool is_folder = false;
    std::int64_t size = 0;
    FileTime modified;
    // Creation time, where the file system records it and the kernel reports it (statx).
    bool has_birth = false;
    FileTime birth;
};

// What path, following symbolic links, is. 0, or the errno of the failure (ENOENT when missing).
int query_file(const std::string& path, FileInfo& info);

// True when path names an entry of any kind, a symbolic link leading nowhere included.
bool entry_exists(const std::string& path);

// True when path is a folder this process may create files in (a read-only mount says no).
bool folder_writable(const std::string& path);

// The bytes an unprivileged process may still write on path's file system; 0 when it has no
// file entries (inodes) left either, nullopt when it cannot be asked.
std::optional<std::uint64_t> free_bytes(const std::string& path);

} // namespace qorvex::platform
