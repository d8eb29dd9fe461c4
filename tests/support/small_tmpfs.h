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
    // fill(), with log ending inside its last page and whole lines of another writer appended
    // to it until less than a line is left: the next line is cut short by the disk.
    void fill_behind(const std::string& log);
    // Gives the bytes fill() took back.
    void release();

private:
    std::string folder_;
    bool mounted_ = false;
};

// In a test body: `logs`, a 16 KiB tmpfs on folder, the log device of the full-device tests; the
// test is skipped where it cannot be mounted.
#define QORVEX_SMALL_LOG_TMPFS(logs, folder)                                                       \
    qorvex::test::SmallTmpfs logs((folder), 16 * 1024);                                            \
    if (!logs.mounted()) {                                                                         \
        GTEST_SKIP() << "mounting a tmpfs needs root";                                             \
    }

// The first line of a log text that is cut short or glued to the next one ("dd/mm/yyyy
// hh:nn:ss : [" starts each line, CR LF ends it); empty when every line is whole.
std::string torn_line(const std::string& text);

} // namespace qorvex::test
