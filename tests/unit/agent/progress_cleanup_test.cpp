/*
 * Fills a temporary upload and download progress tree with files of chosen state, extension and
 * age, runs one cleanup over it and checks which files are gone. State is the Op key inside the
 * file; age comes from its modification time, cut to whole days.
 */
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/progress_cleanup.h"
#include "shared/datetime.h"
#include "shared/ini.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

TEST(ProgressCleanup, RemovesOnlyFinishedFilesOlderThanTwoWholeDays) {
    test::TempDir dir;
    TPathTray paths(dir.path().string() + "/");
    paths.p_DefineRaiz(dir.file("Qorvex.fms"));
    const std::string up = dir.file("Qorvex.fms/Progresso/Uploads/");
    const std::string down = dir.file("Qorvex.fms/Progresso/Downloads/");
    fs::create_directories(up);
    fs::create_directories(down);

    const auto write = [](const std::string& file, const std::string& op, double days_old) {
        f_GravaIni(file, "Progresso", "Op", op);
        const auto age = std::chrono::duration_cast<fs::file_time_type::duration>(
            std::chrono::duration<double, std::ratio<86400>>(days_old));
        // Must follow the ini write, which would otherwise set the modification time back to the
        // present.
        fs::last_write_time(file, fs::file_time_type::clock::now() - age);
    };
    write(up + "old.pft", "Finalizado", 3.1);
    write(down + "old.PFT", "Finalizado", 5);
    write(up + "almost.pft", "Finalizado", 2.9); // two whole days: kept
    write(up + "running.pft", "Transferindo", 10);
    write(down + "other.ini", "Finalizado", 10);

    // Only 3.1 days (3 whole) and 5 days exceed two; the uppercase extension counts as well.
    EXPECT_EQ(clean_progress_folders(paths, now()), 2);
    EXPECT_FALSE(fs::exists(up + "old.pft"));
    EXPECT_FALSE(fs::exists(down + "old.PFT"));
    EXPECT_TRUE(fs::exists(up + "almost.pft"));
    EXPECT_TRUE(fs::exists(up + "running.pft"));
    EXPECT_TRUE(fs::exists(down + "other.ini"));
}

} // namespace
} // namespace qorvex::agent
