// A replaced file is whole, keeps its permission bits and leaves no temporary behind, whether or
// not the replacement waits for the disk.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/atomic_write.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// the comparison with the expected text fails.
std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100604 becomes
// 0604.
unsigned mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ReplaceFileContents, ReplacesWholeKeepsTheModeAndLeavesNoTemporary) {
    for (const Flush flush : {Flush::to_disk, Flush::rename_only}) {
        qorvex::test::TempDir dir;
        const std::string path = dir.file("Relato.PFT");
        ASSERT_EQ(replace_file_contents(path, "primeiro", 0640, flush), 0);
        EXPECT_EQ(read(path), "primeiro");

        ::chmod(path.c_str(), 0604);
        // The mode argument is for a file being created: 0600 is passed here, yet the 0604 set
        // just before must survive.
        ASSERT_EQ(replace_file_contents(path, "segundo, mais longo", 0600, flush), 0);
        EXPECT_EQ(read(path), "segundo, mais longo");
        EXPECT_EQ(mode_of(path), 0604u) << "an existing file keeps its bits";

        // The folder "falta" does not exist, so the call must return an error; the count below
        // also covers what this failure might leave.
        EXPECT_NE(replace_file_contents(dir.file("falta/x.PFT"), "x", 0644, flush), 0);
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) {
            ++entries;
        }
        EXPECT_EQ(entries, 1) << "only the target is left in the folder";
    }
}

} // namespace
} // namespace qorvex::platform
