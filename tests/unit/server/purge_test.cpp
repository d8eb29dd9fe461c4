#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "server/folder_content_store.h"
#include "server/purge.h"
#include "server/sqlite_metadata_store.h"
#include "support/temp_dir.h"

namespace qorvex::server {
namespace {

namespace fs = std::filesystem;

std::int64_t fixed_now() {
    return 1'800'000'000;
}

fs::path old_leftover(const fs::path& tmp, const std::string& name) {
    fs::path file = tmp / name;
    std::ofstream(file) << "partial";
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(3));
    return file;
}

// The upkeep sweeps with the purge, so the leftovers of a killed instance are taken by whichever
// instance runs it next; and it runs once in its hour, not at every look.
TEST(HourlyPurge, SweepsOldLeftoversAndRunsOnceAnHour) {
    test::TempDir dir;
    SqliteMetadataStore meta((dir.path() / "quorvanel.db").string());
    FolderContentStore content(dir.path() / "content");
    ASSERT_TRUE(meta.ok() && content.ok());
    const fs::path tmp = dir.path() / "content" / "tmp";
    const fs::path killed = old_leftover(tmp, "killed.part");
    std::ofstream(tmp / "busy.part") << "in progress";
    const auto age = safe_sweep_age(60, 20);
    EXPECT_EQ(age, std::chrono::hours(1));
    EXPECT_EQ(safe_sweep_age(3600, 20), std::chrono::hours(2)) << "a long idle limit widens it";

    EXPECT_TRUE(run_hourly_purge(meta, content, 30, 0, age, fixed_now));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(tmp / "busy.part"));

    const fs::path later = old_leftover(tmp, "later.part");
    EXPECT_FALSE(run_hourly_purge(meta, content, 30, 0, age, fixed_now));
    EXPECT_TRUE(fs::exists(later)) << "not swept twice in the hour";
}

} // namespace
} // namespace qorvex::server
