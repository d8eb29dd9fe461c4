#pragma once

// A tmpfs of a few kilobytes mounted on a folder of the test's own, for what production meets on
// a full disk. Mounting needs root; a test that cannot mount skips.

#include <cstddef>
#include <string>

namespace qorvex::test {

class SmallTmpfs {
public:
    // Creates folder and mounts a tmpfs of bytes on it.
    SmallTmpfs(std::string folder, std::size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& folder() const { return folder_; }
    // Takes every free byte with a file of its own.
    void fill();
    // Gives the bytes fill() took back.
    void release();

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace qorvex::test
