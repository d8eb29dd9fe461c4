/*
 * Exercises a content store kept in a folder: a writer collects bytes in a temporary file, and
 * commit moves them into place and returns the id by which they are opened. A sweep then removes
 * leftovers, given the ids to keep, a minimum age and optionally a time to stop. Tests judge the
 * result by what can still be opened and by the files left in the folder.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "quorvanel/digest.h"
#include "server/folder_content_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

namespace fs = std::filesystem;

// Walks subfolders too, so temporary files count as well as committed content.
std::size_t files_under(const fs::path& root) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        n += e.is_regular_file() ? 1 : 0;
    }
    return n;
}

TEST(FolderContentStore, CommittedContentReadsBackAndAbortedLeavesNothing) {
    test::TempDir dir;
    FolderContentStore store(dir.path());
    ASSERT_TRUE(store.ok());
    auto w = store.begin_write();
    ASSERT_TRUE(w->write("hello ", 6));
    ASSERT_TRUE(w->write("world", 5));
    EXPECT_EQ(w->written(), 11);
    EXPECT_EQ(w->sha256_hex(), quorvanel::sha256_hex("hello world"));
    auto id = w->commit();
    ASSERT_EQ(id.size(), 32u);
    std::ostringstream text;
    text << store.open(id)->rdbuf();
    EXPECT_EQ(text.str(), "hello world");

    {
        // The writer goes out of scope without a commit, and its destructor must remove the
        // temporary file; the single file counted afterwards is the one committed above.
        auto broken = store.begin_write();
        broken->write("half", 4);
    }
    EXPECT_EQ(files_under(dir.path()), 1u) << "an unfinished upload leaves no file";
    // An id that is really a path is refused instead of being followed out of the store's folder.
    EXPECT_EQ(store.open("../../etc/passwd"), nullptr);
    EXPECT_FALSE(store.remove("../x"));
}

TEST(FolderContentStore, SweepRemovesLeftoversButKeepsNamedContent) {
    test::TempDir dir;
    FolderContentStore store(dir.path());
    auto keep = store.begin_write();
    keep->write("a", 1);
    auto kept = keep->commit();
    auto orphan = store.begin_write();
    orphan->write("b", 1);
    auto lost = orphan->commit();
    std::ofstream(dir.path() / "tmp" / "crash.part") << "partial";
    // Age zero makes everything old enough, so only being named protects content. The two removed
    // are the unnamed content and the planted temporary file.
    EXPECT_EQ(store.sweep({kept}, std::chrono::seconds(0)), 2u);
    EXPECT_NE(store.open(kept), nullptr);
    EXPECT_EQ(store.open(lost), nullptr);
}

// A sweep has a time of its own; what it had no time for is there for the next one.
TEST(FolderContentStore, ASweepStopsAtItsTime) {
    test::TempDir dir;
    FolderContentStore store(dir.path());
    std::vector<std::string> orphans;
    for (int i = 0; i < 40; ++i) {
        auto w = store.begin_write();
        w->write("x", 1);
        orphans.push_back(w->commit());
    }
    // The last argument is the moment to stop; it has already come when the sweep starts, so
    // nothing is removed. Without it, the next sweep takes all 40.
    EXPECT_EQ(store.sweep({}, std::chrono::seconds(0), std::chrono::steady_clock::now()), 0u);
    EXPECT_NE(store.open(orphans.front()), nullptr);
    EXPECT_EQ(store.sweep({}, std::chrono::seconds(0)), orphans.size());
}

// Two hours back is well past the one-hour age used in the sweep below.
void make_old(const fs::path& file) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

// On a folder other instances share, what is younger than the age may be theirs: an upload in
// progress (its temporary file) or content moved into place whose row is on its way. What a
// killed instance left, older than that, goes.
TEST(FolderContentStore, SweepLeavesWhatIsYoungerThanItsAge) {
    test::TempDir dir;
    FolderContentStore store(dir.path());
    const auto committed = [&store](const char* text) {
        auto w = store.begin_write();
        w->write(text, 1);
        return w->commit();
    };
    const auto recorded = committed("a");
    const auto unrecorded = committed("b");
    const auto orphan = committed("c");
    // The recorded content is made old too, so that only its id in the keep list can save it; the
    // unrecorded one stays young and is saved by its age alone.
    make_old(store.path_of(recorded));
    make_old(store.path_of(orphan));
    std::ofstream(dir.path() / "tmp" / "dead.part") << "killed";
    make_old(dir.path() / "tmp" / "dead.part");
    auto in_progress = store.begin_write();
    in_progress->write("d", 1);

    // The two removed are the old orphan and dead.part.
    EXPECT_EQ(store.sweep({recorded}, std::chrono::hours(1)), 2u);
    EXPECT_NE(store.open(recorded), nullptr);
    EXPECT_NE(store.open(unrecorded), nullptr);
    EXPECT_EQ(store.open(orphan), nullptr);
    EXPECT_FALSE(fs::exists(dir.path() / "tmp" / "dead.part"));
    EXPECT_FALSE(in_progress->commit().empty()) << "the upload in progress still finishes";
}

} // namespace
} // namespace qorvex::server
