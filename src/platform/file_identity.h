#pragma once

#include <cstdint>
#include <string>

namespace qorvex::platform {

// What tells one state of a file's content from another without reading it: any write moves the
// size or the modification time, and the change time moves with every write, every restored
// modification time and every rename; a file replaced under the same name has a new inode.
struct FileIdentity {
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;
    std::uint64_t inode = 0;
    std::uint64_t device = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file path (symbolic links followed). 0, or the errno of the
// failure; EISDIR or EINVAL when path is not a regular file.
int file_identity(const std::string& path, FileIdentity& identity);

// The same for the entry path itself, a symbolic link not followed: ELOOP when it is one. With
// ELOOP, EISDIR and EINVAL, identity holds the entry's own inode, device and times.
int entry_file_identity(const std::string& path, FileIdentity& identity);

// The same for what the descriptor fd is open on.
int descriptor_identity(int fd, FileIdentity& identity);

// Now on the clock the file system stamps files with, in ns since 1970-01-01 UTC.
std::int64_t file_clock_now_ns();

} // namespace qorvex::platform
