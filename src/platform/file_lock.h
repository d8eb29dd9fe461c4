#pragma once

#include <string>

namespace qorvex::platform {

// An exclusive lock that serialises the read-modify-write of one file among processes and among
// threads of one process. The lock is taken with flock on a companion file "<file>.lock", never on
// the file itself, because the file is replaced by a rename while the lock is held. flock locks
// belong to the open file description, so every FileLock opens the companion file on its own and
// two lockers in one process exclude each other as two processes do.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits for the lock of path, creating the companion file with new_file_mode (less the
    // process's umask) when it is missing. 0, or the errno of the failure (ENOENT when the folder
    // does not exist).
    int lock(const std::string& path, unsigned new_file_mode);
    void unlock();
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The companion lock file of path.
std::string lock_file_name(const std::string& path);

} // namespace qorvex::platform
