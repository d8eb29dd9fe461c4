// The real lumic program: "/STOP" in any letter case, the end on a stop signal, the desktop
// without a tray, and, where the build has it, the real orbel it opens and closes.
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/ini.h"
#include "support/temp_dir.h"
#include "tray_desktop.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kLumic = std::string(QORVEX_BIN_DIR) + "/lumic";
const std::string kOrbel = std::string(QORVEX_BIN_DIR) + "/orbel";

class LumicProgramTest : public ::testing::Test {
protected:
    // The program with its own configuration folder (and data folder, unless run as root); the
    // toolkit's bus buffer is no concern of these tests (see the suppression in the tests' main).
    std::vector<std::string> lumic(const char* platform, std::vector<std::string> arguments) {
        std::vector<std::string> words{"env",
                                       "XDG_DATA_HOME=" + dir_.file("data"),
                                       "XDG_CONFIG_HOME=" + dir_.file("config"),
                                       std::string("QT_QPA_PLATFORM=") + platform,
                                       "ASAN_OPTIONS=detect_leaks=0",
                                       kLumic};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }
    // The monitoring window writes its window into this file while it runs.
    std::string settings() const { return dir_.file("Painel x.ini"); }
    // One monitoring window runs per status root: each test has its own, as it has its own
    // settings file (as root every test shares one data folder).
    std::vector<std::string> own() const {
        return {"/C" + settings(), "/F" + dir_.file("Raiz.fms")};
    }
    std::string handle() const { return f_LerIni(settings(), "JanelaLumic", "Handle", ""); }
    bool orbel_open() const {
        return QTest::qWaitFor([&] { return !handle().empty() && handle() != "65535"; }, 20000);
    }
    bool orbel_closed() const {
        return QTest::qWaitFor([&] { return handle() == "65535"; }, 20000);
    }
    // Why a test of the real monitoring window cannot run here; empty when it can.
    static std::string tray_and_orbel_missing() {
        if (!tray_desktop_missing().empty()) {
            return tray_desktop_missing();
        }
        return fs::exists(kOrbel) ? "" : "orbel is not built in " QORVEX_BIN_DIR;
    }

    TempDir dir_;
};

TEST_F(LumicProgramTest, WithoutATrayItSaysSoAndEndsWithAnErrorCode) {
    // The offscreen platform has no tray; the stop at the time limit closes the message window.
    const platform::CapturedRun run =
        platform::run_capture(lumic("offscreen", {}), 12s, 65536, true);
    ASSERT_EQ(run.error, 0);
    EXPECT_FALSE(run.status.signaled);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_NE(run.output.find("não tem bandeja do sistema"), std::string::npos) << run.output;
}

TEST_F(LumicProgramTest, StopInAnyLetterCaseAndPlaceIsForwardedAndNeedsNoTray) {
    // Without a tray the panel itself would wait for one and end with 1; forwarding ends at once.
    for (const char* stop : {"/stop", "/sToP"}) {
        SCOPED_TRACE(stop);
        std::vector<std::string> arguments = own();
        arguments.insert(std::string(stop) == "/stop" ? arguments.begin() : arguments.end(), stop);
        const platform::CapturedRun run =
            platform::run_capture(lumic("offscreen", arguments), 3s, 65536, true);
        EXPECT_FALSE(run.status.signaled);
        EXPECT_EQ(run.status.code, 0) << run.output;
        EXPECT_EQ(run.output.find("bandeja"), std::string::npos) << run.output;
    }
}

TEST_F(LumicProgramTest, AStopSignalEndsThePanelAndClosesTheMonitoringWindowUnasked) {
    if (!tray_desktop_missing().empty()) {
        GTEST_SKIP() << tray_desktop_missing();
    }
    const bool orbel = fs::exists(kOrbel);
    std::vector<std::string> arguments = own();
    if (orbel) {
        arguments.insert(arguments.begin(), "/SHOW");
    }
    platform::ChildProcess panel;
    ASSERT_EQ(platform::start_process(lumic("xcb", arguments), "", panel), 0);
    if (orbel) {
        ASSERT_TRUE(orbel_open()) << handle();
    } else {
        QTest::qWait(3000);
    }
    ASSERT_TRUE(panel.running());
    panel.terminate(20s);
    EXPECT_FALSE(panel.status().signaled);
    EXPECT_EQ(panel.status().code, 0);
    if (orbel) {
        EXPECT_TRUE(orbel_closed()) << handle();
    }
}

TEST_F(LumicProgramTest, ShowAtStartOpensTheRealOrbelAndLowerCaseStopClosesIt) {
    if (const std::string why = tray_and_orbel_missing(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    std::vector<std::string> arguments{"/SHOW"};
    for (const std::string& a : own()) {
        arguments.push_back(a);
    }
    platform::ChildProcess panel;
    ASSERT_EQ(platform::start_process(lumic("xcb", arguments), "", panel), 0);
    EXPECT_TRUE(orbel_open()) << handle();

    std::vector<std::string> stop{"/stop"};
    for (const std::string& a : own()) {
        stop.push_back(a);
    }
    const platform::CapturedRun run = platform::run_capture(lumic("xcb", stop), 20s, 65536, true);
    EXPECT_EQ(run.status.code, 0) << run.output;
    EXPECT_TRUE(orbel_closed()) << handle();
    EXPECT_TRUE(panel.running());
    panel.terminate(20s);
}

} // namespace
} // namespace qorvex::test
