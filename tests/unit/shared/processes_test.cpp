/*
 * Starts real programs through sh and sleep to check the waiting call, the non-waiting call and
 * the plain delay. The waiting tests watch two pieces of process-wide state, the message pump and
 * the terminating flag, which the fixture clears after each test. Programs report back through
 * files in a temporary folder, so the tests can tell whether a call returned before or after its
 * program finished.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "shared/app_terminating.h"
#include "shared/message_pump.h"
#include "shared/processes.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

using namespace std::chrono_literals;

std::atomic<int> g_pumps{0};
void count_pump() {
    ++g_pumps;
}

// Marks the application as terminating, as a stop request handled inside the pump would, once
// the started program has written this file.
std::string g_started_file;
// Waiting for the file means the flag is raised only when the program is known to run and its
// process id can be read.
void terminate_once_started() {
    ++g_pumps;
    if (std::filesystem::exists(g_started_file)) {
        set_application_terminating(true);
    }
}

class Processes : public testing::Test {
protected:
    void SetUp() override { g_pumps = 0; }
    // The pump and the flag outlive a test, so leaving them set would carry over into the next
    // wait.
    void TearDown() override {
        set_message_pump(nullptr);
        set_application_terminating(false);
    }
    test::TempDir dir;
};

// Polls for up to about 5 seconds (500 tries of 10 ms), so a slow machine only delays the answer.
bool appears(const std::string& file) {
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(file)) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST_F(Processes, ExecutaEEsperaWaitsForTheEndWhateverTheExitCode) {
    const std::string out = dir.file("out file.txt");
    // The program exits with 3, yet the result is 0: it reports the start, not the exit code. The
    // space in the file name also shows that quoted arguments stay in one piece.
    EXPECT_EQ(f_ExecutaEEspera("sh -c 'sleep 0.2; echo done > \"$1\"; exit 3' sh '" + out + "'", 0,
                               100, true),
              0);
    // Returned only after the program ended, so its file is complete.
    std::string text;
    std::ifstream(out) >> text;
    EXPECT_EQ(text, "done");
    EXPECT_EQ(f_Executa("sh -c 'exit 0'", 5), 0);
}

TEST_F(Processes, ExecutaEEsperaReturnsTheErrnoOfAFailedStart) {
    EXPECT_EQ(f_ExecutaEEspera("qorvex-no-such-program-xyz arg", 0, 100, true), ENOENT);
    EXPECT_EQ(f_ExecutaEEspera("sh -c 'unbalanced", 0, 100, true), EINVAL);
    EXPECT_EQ(f_ExecutaEEspera("   ", 0, 100, true), EINVAL);
    // sh itself exists here; the ENOENT comes from the working folder.
    EXPECT_EQ(f_ExecutaEEspera(std::vector<std::string>{"sh", "-c", "exit 0"}, 0, 100, true,
                               dir.file("missing-folder")),
              ENOENT);
}

TEST_F(Processes, ThePumpRunsBetweenPollsUnlessTurnedOff) {
    set_message_pump(count_pump);
    EXPECT_EQ(f_ExecutaEEspera("sleep 0.3", 0, 10, false), 0);
    EXPECT_GT(g_pumps.load(), 0);

    g_pumps = 0;
    EXPECT_EQ(f_ExecutaEEspera("sleep 0.3", 0, 10, true), 0);
    EXPECT_EQ(g_pumps.load(), 0);
}

TEST_F(Processes, TheProgramIsEndedWhenTheApplicationTerminates) {
    const std::string pid_file = dir.file("pid");
    g_started_file = pid_file;
    set_message_pump(terminate_once_started);
    // The shell writes its id to a temporary name and renames it, so the file is never seen half
    // written. exec then keeps that id for sleep, which makes the id in the file the one of the
    // program being ended.
    EXPECT_EQ(f_ExecutaEEspera(
                  std::vector<std::string>{
                      "sh", "-c", "echo $$ > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; exec sleep 30", "sh",
                      pid_file},
                  0, 20, false),
              0);
    int pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    // Ended and reaped before the call returned.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST_F(Processes, ExecutaAntigoStartsWithoutWaitingAndSaysWhyNot) {
    const std::string marker = dir.file("started");
    EXPECT_EQ(f_ExecutaAntigo("sh -c 'sleep 0.2; touch \"$1\"' sh '" + marker + "'", 1),
              kLegacyStarted);
    EXPECT_FALSE(std::filesystem::exists(marker)); // it did not wait
    EXPECT_TRUE(appears(marker));

    std::ofstream(dir.file("plain.txt")) << "text";
    // A plain file used as a folder counts as a bad path, and an existing file that cannot be run
    // as a bad format. Empty and unbalanced commands are reported as file not found.
    const struct {
        std::string command;
        int result;
    } failures[] = {
        {"qorvex-no-such-program-xyz", kLegacyFileNotFound},
        {dir.file("missing"), kLegacyFileNotFound},
        {"", kLegacyFileNotFound},
        {"'unbalanced", kLegacyFileNotFound},
        {dir.file("plain.txt") + "/x", kLegacyPathNotFound},
        {dir.file("plain.txt"), kLegacyBadFormat},
    };
    for (const auto& f : failures) {
        const int result = f_ExecutaAntigo(f.command, 1);
        EXPECT_EQ(result, f.result) << f.command;
        // Follows the WinExec convention, where values up to 31 mean failure.
        EXPECT_LE(result, 31) << f.command;
    }
}

TEST_F(Processes, EsperaWaitsAtLeastTheTimeAndPumps) {
    set_message_pump(count_pump);
    const auto start = std::chrono::steady_clock::now();
    p_Espera(50, 5);
    // Only the lower bound is checked, because a busy machine may make the wait longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_GT(g_pumps.load(), 1);
}

} // namespace
} // namespace qorvex
