/*
 * Checks the verdicts on files that must belong to the right user and be closed to writing by
 * others. One group reads a file and expects its contents along with an ok status; the other
 * judges a path without reading it and takes in the folder around it. Each case builds its files
 * in a temporary folder, sets owner and bits, and compares the status returned. The parts that
 * change an owner need root and are left out for other users.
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
    // refuse.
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
        // A refused file hands over no contents, so a caller that overlooks the status still gets
        // nothing to use.
        EXPECT_EQ(file.contents, status == Status::ok ? "conteudo" : "");
    }
    // The bits are made acceptable again, so that size is the one reason left to refuse:
    // "conteudo" has 8 bytes against a limit of 3.
    fs::permissions(path, fs::perms::owner_read);
    EXPECT_EQ(read_protected_file(path, 3).status, Status::too_large);
    EXPECT_EQ(read_protected_file(dir.file("falta"), 1024).status, Status::missing);
    EXPECT_EQ(read_protected_file(dir.path().string(), 1024).status, Status::not_regular);
}

TEST(ProtectedFile, FileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file away";
    }
    test::TempDir dir;
    const std::string path = dir.file("chaves");
    std::ofstream(path) << "x";
    fs::permissions(path, fs::perms::owner_read);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(read_protected_file(path, 1024).status, Status::foreign_owner);
    // Given back to root, the same file passes, which shows that the owner alone caused the
    // refusal.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(read_protected_file(path, 1024).status, Status::ok);
}

// The rule for a file that is checked without being read covers the folder that holds it, and
// for a link the folder of its target too; a missing file is told apart from a refused one.
TEST(ProtectedPath, ChecksTheFileAndItsFolders) {
    test::TempDir dir;
    // Makes a folder with the given bits and a file "f" that its owner alone may read and write,
    // so the verdict on "f" depends on the folder.
    const auto folder = [&](const std::string& name, fs::perms perms) {
        fs::create_directories(dir.file(name));
        fs::permissions(dir.file(name), perms);
        std::ofstream(dir.file(name) + "/f") << "x";
        fs::permissions(dir.file(name) + "/f", fs::perms::owner_read | fs::perms::owner_write);
        return dir.file(name);
    };
    const std::string closed =
        folder("fechada", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string open = folder("aberta", fs::perms::all);
    // The sticky bit stops others from removing the file but not from adding names, and it does
    // not excuse an open folder.
    const std::string sticky = folder("tmp", fs::perms::all | fs::perms::sticky_bit);
    const std::string group = folder("grupo", fs::perms::owner_all | fs::perms::group_all);
    fs::create_symlink(open + "/f", closed + "/ligacao");
    // The folder's verdict comes before the file's absence: "falta" is missing in the closed
    // folder but folder_writable_by_others in the open one. The link lies in the closed folder and
    // is refused for the folder of its target.
    const std::pair<std::string, Status> cases[] = {
        {closed + "/f", Status::ok},
        {closed + "/falta", Status::missing},
        {open + "/f", Status::folder_writable_by_others},
        {open + "/falta", Status::folder_writable_by_others},
        {sticky + "/f", Status::folder_writable_by_others},
        {group + "/f", Status::folder_writable_by_others},
        {closed + "/ligacao", Status::folder_writable_by_others},
        {closed, Status::not_regular},
    };
    for (const auto& [path, status] : cases) {
        int error = 0;
        EXPECT_EQ(check_protected_path(path, error), status) << path;
    }
    // Comes last because the folder stays with the other user. The same fault has two names:
    // folder_foreign_owner when a file in it is checked, foreign_owner when the folder itself is.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(closed.c_str(), 65534, 65534), 0);
        int error = 0;
        EXPECT_EQ(check_protected_path(closed + "/f", error), Status::folder_foreign_owner);
        EXPECT_EQ(check_protected_folder(closed, error), Status::foreign_owner);
    }
}

} // namespace
} // namespace qorvex::platform
