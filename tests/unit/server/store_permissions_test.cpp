/*
 * Checks that opening the database and the content folder leaves everything under the store folder
 * closed to group and others, including files that were there before with wider modes. The test
 * first builds such an older tree, then opens both stores, writes through them and walks the tree
 * while they are still open.
 */
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "server/folder_content_store.h"
#include "server/sqlite_metadata_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

namespace fs = std::filesystem;

TEST(StorePermissions, TheStoreIsTheOwnersAloneWhateverTheUmask) {
    // The umask belongs to the whole process, so the old one is kept and put back at the end.
    const mode_t umask_before = ::umask(022);
    test::TempDir dir;
    // Left by an earlier version under the usual umask: open to every local user.
    const std::string old_id(32, 'a');
    fs::create_directories(dir.path() / "content" / "objects" / "aa");
    std::ofstream(dir.path() / "content" / "objects" / "aa" / old_id) << "antigo";
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    // The recursive iterator does not yield its starting folder, so that one is widened here and
    // checked separately below.
    fs::permissions(dir.path(), fs::perms(0755));
    {
        // The checks run inside this block because SQLite normally deletes the -wal and -shm files
        // when the last connection closes.
        SqliteMetadataStore meta((dir.path() / "quorvanel.db").string());
        FolderContentStore content(dir.path() / "content");
        ASSERT_TRUE(meta.ok() && content.ok());
        content.sweep({old_id}, std::chrono::seconds(0));
        auto writer = content.begin_write();
        writer->write("novo", 4);
        EXPECT_FALSE(writer->commit().empty());
        auto unfinished = content.begin_write();
        unfinished->write("meio", 4);
        ASSERT_EQ(meta.create_context("ACME"), 0);

        ASSERT_TRUE(fs::exists(dir.path() / "quorvanel.db-wal"));
        ASSERT_TRUE(fs::exists(dir.path() / "quorvanel.db-shm"));
        int seen = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            auto others =
                fs::status(e.path()).permissions() & (fs::perms::group_all | fs::perms::others_all);
            EXPECT_EQ(others, fs::perms::none) << e.path();
            ++seen;
        }
        EXPECT_GE(seen, 10) << "database, its -wal and -shm, content folders and files";
        EXPECT_EQ(fs::status(dir.path()).permissions(), fs::perms(0700));
    }
    ::umask(umask_before);
}

} // namespace
} // namespace qorvex::server
