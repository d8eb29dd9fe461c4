/*
 * Checks that a protected file is read only when its kind, owner, write permissions and size are
 * acceptable. Each test prepares a file in a temporary folder, changes one property and compares
 * the returned status.
 */
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_owner.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

namespace fs = std::filesystem;
using Status = ProtectedFileStatus;

TEST(ProtectedFile, ChecksKindOwnerAndWriteBits) {
    test::TempDir dir;
    const std::string path = dir.file("chaves");
    std::ofstream(path) << "conteudo";
    // Being readable by others is accepted; a write bit for the group or for others is enough to
    // refuse the file.
    const std::pair<fs::perms, Status> cases[] = {
        {fs::perms::owner_read | fs::perms::owner_write, Status::ok},
        {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, Status::ok},
        {fs::perms::owner_read | fs::perms::group_write, Status::writable_by_others},
        {fs::perms::owner_read | fs::perms::others_write, Status::writable_by_others},
    };
    for (const auto& [perms, status] : cases) {
        fs::permissions(path, perms);
        const ProtectedFile file = read_protected_file(path, 1024);
        EXPECT_EQ(file.status, status) << static_cast<int>(perms);
        // A refused file returns no contents, so a caller that ignores the status gets nothing to
        // use.
        EXPECT_EQ(file.contents, status == Status::ok ? "conteudo" : "");
    }
    // The last case left the file writable by others. Resetting that leaves the size, 8 bytes
    // against a limit of 3, as the reason for refusal.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(read_protected_file(path, 3).status, Status::too_large);
    EXPECT_EQ(read_protected_file(dir.file("falta"), 1024).status, Status::missing);
    EXPECT_EQ(read_protected_file(dir.path().string(), 1024).status, Status::not_regular);
}

TEST(ProtectedFile, FileOfAnotherUserIsRefused) {
    // Giving a file to another user needs root, and root can read it whatever its mode, so the
    // refusal below comes from the owner check.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file away";
    }
    test::TempDir dir;
    const std::string path = dir.file("chaves");
    std::ofstream(path) << "x";
    fs::permissions(path, fs::perms::owner_read);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(read_protected_file(path, 1024).status, Status::foreign_owner);
    // With the owner restored the same file is accepted, which shows that nothing else caused the
    // refusal.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(read_protected_file(path, 1024).status, Status::ok);
}

} // namespace
} // namespace qorvex::platform
