// The orbel program: one per user and status root. "/SHOW" and "/STOP" reach the running one and
// the new process ends at once; the panel settings file tells whether Orbel runs.
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/ini.h"
#include "support/eventually.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Runs the orbel executable as real processes from a temporary folder and judges it by exit codes,
// by whether the first process survives and by the settings file left behind. The constructor puts
// the program beside its own Quorvanel.ini, whose data path decides where that settings file
// appears. The test keeps one long-lived process and sends it arguments through short-lived ones,
// so its steps depend on their order.
class OrbelProgram : public ::testing::Test {
protected:
    OrbelProgram() {
        fs::create_directories(dir_.path() / "bin");
        std::error_code error;
        fs::create_hard_link(fs::path(QORVEX_BIN_DIR) / "orbel", program(), error);
        // A hard link fails across file systems, for instance; the error code keeps that from
        // throwing, and a copy takes its place.
        if (error) {
            fs::copy_file(fs::path(QORVEX_BIN_DIR) / "orbel", program());
        }
        f_GravaIni(dir_.file("bin/Quorvanel.ini"), "Paths", "Data", dir_.file("data"));
        env_.set("QORVEX_SYSTEMCTL", systemctl_.program())
            .set("XDG_CONFIG_HOME", dir_.file("config"))
            .set("QT_QPA_PLATFORM", "offscreen");
    }
    std::string program() const { return dir_.file("bin/orbel"); }
    std::string settings() const { return dir_.file("data/Lumic.ini"); }
    std::string handle() const { return f_LerIni(settings(), "JanelaLumic", "Handle", ""); }
    platform::CapturedRun run(const std::string& argument) {
        return platform::run_capture({program(), argument}, seconds(20));
    }

    TempDir dir_;
    ScriptedSystemctl systemctl_;
    // Declared last, so it is destroyed first, while the script and folder its values name still
    // exist.
    ScopedEnv env_;
};

TEST_F(OrbelProgram, ShowAndStopReachTheRunningOneAndTheSecondProcessEnds) {
    // With nothing running "/STOP" ends at once and opens nothing.
    const platform::CapturedRun idle = run("/Stop");
    ASSERT_TRUE(idle.finished);
    EXPECT_EQ(idle.status.code, 0);
    EXPECT_FALSE(fs::exists(settings()));

    platform::ChildProcess first;
    ASSERT_EQ(platform::start_process({program()}, {}, first), 0);
    ASSERT_TRUE(eventually([&] { return !handle().empty(); }, seconds(20)));
    // After "/STOP" the handle reads 65535, so a filled handle alone would not prove a running
    // window.
    EXPECT_NE(handle(), "65535");

    const platform::CapturedRun show = run("/show");
    ASSERT_TRUE(show.finished);
    EXPECT_EQ(show.status.code, 0);
    EXPECT_FALSE(first.wait_for(std::chrono::milliseconds(500))) << "/SHOW ended the running one";

    const platform::CapturedRun stop = run("/STOP");
    ASSERT_TRUE(stop.finished);
    EXPECT_EQ(stop.status.code, 0);
    ASSERT_TRUE(first.wait_for(seconds(15))) << "/STOP did not end the running one";
    EXPECT_EQ(first.status().code, 0);
    EXPECT_EQ(handle(), "65535");
    EXPECT_FALSE(f_LerIni(settings(), "Janelas", "Width", "").empty());
}

} // namespace
} // namespace qorvex::test
