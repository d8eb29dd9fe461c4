#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/owner_only.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions();
}

// The agent's own folders are its alone whatever the umask, both the ones it makes and one left
// wider by an older version; a name taken by a file is no folder.
TEST(PrivateFolder, MadeAndNarrowedForTheOwnerAlone) {
    test::TempDir dir;
    const mode_t old_mask = ::umask(0);
    const fs::path nested = dir.path() / "a" / "b" / "c";
    EXPECT_EQ(make_private_folder(nested.string() + "/"), 0);
    ::umask(old_mask);
    for (const fs::path& p : {dir.path() / "a", dir.path() / "a" / "b", nested}) {
        EXPECT_EQ(mode_of(p), fs::perms::owner_all) << p;
    }
    const fs::path wide = dir.path() / "larga";
    fs::create_directory(wide);
    fs::permissions(wide, fs::perms::all);
    EXPECT_EQ(make_private_folder(wide.string()), 0);
    EXPECT_EQ(mode_of(wide), fs::perms::owner_all);
    std::FILE* file = std::fopen((dir.path() / "arquivo").c_str(), "w");
    std::fclose(file);
    EXPECT_EQ(make_private_folder((dir.path() / "arquivo").string()), ENOTDIR);
}

} // namespace
} // namespace qorvex::platform
