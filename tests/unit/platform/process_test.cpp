/*
 * Runs real child processes to check starting, waiting, stopping, reaping and output capture. Most
 * tests start a small shell command, wait for it or terminate it, and then examine the exit code
 * or the ending signal. Others look in /proc to confirm that children left to run on their own are
 * reaped, and that descriptors do not leak into a child.
 */
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/command_line.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Polls for about five seconds, 500 tries of 10 ms. Success means the process has both ended and
// been reaped.
bool process_gone(int pid) {
    // A zombie keeps its /proc entry until it is reaped.
    for (int i = 0; i < 500; ++i) {
        if (!std::filesystem::exists("/proc/" + std::to_string(pid))) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The two empty
// functions mean there is nothing to pump and no request to stop.
WaitOutcome run_to_end(const Words& words, const std::string& folder = {}) {
    ChildProcess child;
    EXPECT_EQ(start_process(words, folder, child), 0);
    return wait_process(child, 10ms, {}, {});
}

TEST(Process, ReportsTheExitCodeOrTheSignalThatEndedTheProgram) {
    const WaitOutcome exited = run_to_end({"/bin/sh", "-c", "exit 3"});
    EXPECT_FALSE(exited.stopped);
    EXPECT_FALSE(exited.status.signaled);
    EXPECT_EQ(exited.status.code, 3);

    // The bare name "sh" has to be found through PATH, and $$ makes the shell kill itself.
    const WaitOutcome killed = run_to_end({"sh", "-c", "kill -KILL $$"});
    EXPECT_TRUE(killed.status.signaled);
    EXPECT_EQ(killed.status.signal, SIGKILL);
}

TEST(Process, WordsReachTheProgramLiterallyAndItRunsInTheWorkingFolder) {
    test::TempDir dir;
    // The script writes its folder and then one argument per line. The "sh" after the script
    // becomes $0, so the list in $@ starts at 'a b'.
    const SplitCommandLine split = split_command_line(
        "sh -c 'pwd > out.txt; for a in \"$@\"; do printf \"%s\\n\" \"$a\" >> out.txt; done' sh "
        "'a b' '$(touch pwned)' 'x;touch pwned' \"*\"");
    ASSERT_TRUE(split.ok) << split.error;

    const WaitOutcome outcome = run_to_end(split.words, dir.path().string());
    EXPECT_EQ(outcome.status.code, 0);
    // The path is resolved first because pwd may print a different spelling if the temporary
    // folder is reached through a symbolic link.
    const Words expected = {std::filesystem::canonical(dir.path()).string(), "a b",
                            "$(touch pwned)", "x;touch pwned", "*"};
    EXPECT_EQ(lines_of(dir.file("out.txt")), expected);
    // The file would exist if any argument had been run as shell code.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(Process, StartFailuresReturnTheErrno) {
    test::TempDir dir;
    // A file created by a stream has no execute permission, hence the EACCES below.
    std::ofstream(dir.file("not-executable")) << "#!/bin/sh\n";
    ChildProcess child;
    EXPECT_EQ(start_process({"qorvex-no-such-program-xyz"}, {}, child), ENOENT);
    EXPECT_EQ(start_process({dir.file("missing")}, {}, child), ENOENT);
    EXPECT_EQ(start_process({dir.file("not-executable")}, {}, child), EACCES);
    // A missing working folder gives the same errno as a missing program, so the code alone does
    // not tell them apart.
    EXPECT_EQ(start_process({"sh", "-c", "exit 0"}, dir.file("no-folder"), child), ENOENT);
    EXPECT_EQ(start_process({}, {}, child), EINVAL);
    EXPECT_FALSE(child.running());
}

TEST(Process, TheStopPredicateEndsTheChildAndThePumpRunsMeanwhile) {
    ChildProcess child;
    ASSERT_EQ(start_process({"sleep", "30"}, {}, child), 0);
    const int pid = child.pid();
    int pumps = 0;
    // The predicate becomes true after the third pump, and the count of exactly 3 shows that no
    // further pump runs once a stop is requested.
    const WaitOutcome outcome = wait_process(
        child, 10ms, [&] { ++pumps; }, [&] { return pumps >= 3; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(outcome.status.signaled);
    EXPECT_EQ(outcome.status.signal, SIGTERM);
    EXPECT_EQ(pumps, 3);
    EXPECT_TRUE(process_gone(pid));
}

TEST(Process, AChildIgnoringSigtermIsKilledAfterTheGrace) {
    test::TempDir dir;
    const std::string ready = dir.file("ready");
    ChildProcess child;
    // An ignored signal stays ignored across exec, so the sleep that replaces the shell also
    // survives SIGTERM. The file is created after the trap is set and so marks the moment when the
    // test may signal.
    ASSERT_EQ(start_process({"sh", "-c", "trap '' TERM; touch \"$1\"; exec sleep 30", "sh", ready},
                            {}, child),
              0);
    // Signal only once the child ignores SIGTERM.
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(ready));
    // SIGTERM has no effect here, so after 200 ms only SIGKILL can end the child.
    child.terminate(200ms);
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(child.status().signaled);
    EXPECT_EQ(child.status().signal, SIGKILL);
}

TEST(Process, TheChildStartsWithoutTheParentsBlockedSignalsAndOpenDescriptors) {
    // A thread that blocks SIGTERM (as signal-handling threads do) and a descriptor opened
    // without close-on-exec must not reach the child.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    const int leaked = open("/dev/null", O_RDONLY);
    // A number of 3 or more cannot be confused with the child's standard input, output or error.
    ASSERT_GE(leaked, 3);

    // The shell looks for the descriptor's number under its own /proc entry and exits with 9 if it
    // is there.
    const WaitOutcome fd_check = run_to_end(
        {"sh", "-c", "test -e /proc/$$/fd/" + std::to_string(leaked) + " && exit 9; exit 0"});
    EXPECT_EQ(fd_check.status.code, 0) << "descriptor " << leaked << " reached the child";

    ChildProcess child;
    ASSERT_EQ(start_process({"sleep", "30"}, {}, child), 0);
    child.terminate(5s);
    // A blocked signal mask is inherited through exec. If it had reached the child, SIGTERM would
    // stay pending and the status would show SIGKILL after the five-second grace.
    EXPECT_EQ(child.status().signal, SIGTERM);

    close(leaked);
    // Restores the mask so that later tests on this thread can receive SIGTERM.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST(Process, ReleasedAndDetachedChildrenAreReapedWhenTheyEnd) {
    test::TempDir dir;
    ChildProcess child;
    ASSERT_EQ(start_process({"sh", "-c", "exit 0"}, {}, child), 0);
    const int pid = child.pid();
    child.release();
    // After release the test no longer waits for the child, so its disappearance shows that
    // something else reaped it.
    EXPECT_TRUE(process_gone(pid));

    int dropped_pid = 0;
    {
        // Going out of scope while running hands the child to the background waiter.
        ChildProcess dropped;
        ASSERT_EQ(start_process({"sh", "-c", "sleep 0.1"}, {}, dropped), 0);
        dropped_pid = dropped.pid();
    }
    EXPECT_TRUE(process_gone(dropped_pid));

    const std::string marker = dir.file("detached.txt");
    // start_detached gives back only an error code, so the child writes its own pid to the file.
    ASSERT_EQ(start_detached({"sh", "-c", "echo $$ > \"$1\"", "sh", marker}, {}), 0);
    int detached_pid = 0;
    for (int i = 0; i < 500 && detached_pid == 0; ++i) {
        // Until the file exists and holds a number the extraction leaves 0, and the loop tries
        // again.
        std::ifstream(marker) >> detached_pid;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(detached_pid, 0);
    EXPECT_TRUE(process_gone(detached_pid));
    EXPECT_EQ(start_detached({"qorvex-no-such-program-xyz"}, {}), ENOENT);
}

TEST(Process, CaptureCollectsStandardOutputWithinItsLimits) {
    const CapturedRun run = run_capture({"sh", "-c", "echo out; echo err >&2; exit 4"}, 10s);
    EXPECT_EQ(run.error, 0);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 4);
    EXPECT_EQ(run.output, "out\n");
    // The final true adds standard error to the captured text, in the order written; the run above
    // left it out.
    const CapturedRun both =
        run_capture({"sh", "-c", "echo out; echo err >&2; echo end"}, 10s, 65536, true);
    EXPECT_EQ(both.output, "out\nerr\nend\n");

    // The limit of 10 bytes keeps five "y" lines. The program writes 100000 bytes, more than a
    // Linux pipe holds by default, so it could not finish if reading merely paused at the limit.
    const CapturedRun cut = run_capture({"sh", "-c", "yes | head -c 100000"}, 10s, 10);
    EXPECT_TRUE(cut.finished);
    EXPECT_EQ(cut.output, "y\ny\ny\ny\ny\n");

    // When the time limit passes, the child is ended by a signal and the run counts as not
    // finished.
    const CapturedRun slow = run_capture({"sleep", "30"}, 100ms);
    EXPECT_FALSE(slow.finished);
    EXPECT_TRUE(slow.status.signaled);

    EXPECT_EQ(run_capture({"qorvex-no-such-program-xyz"}, 1s).error, ENOENT);
}

TEST(Process, FindProgramSearchesPathForBareNames) {
    const std::string sh = find_program("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(std::filesystem::path(sh).filename(), "sh");
    // A name with a slash is returned as given if it can be executed, without a search through
    // PATH.
    EXPECT_EQ(find_program("/bin/sh"), "/bin/sh");
    EXPECT_EQ(find_program("qorvex-no-such-program-xyz"), "");
    EXPECT_EQ(find_program("/etc/passwd"), ""); // exists, not executable
    EXPECT_EQ(find_program(""), "");
}

} // namespace
} // namespace qorvex::platform
