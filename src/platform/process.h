#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace qorvex::platform {

// How a child process ended.
struct ExitStatus {
    bool signaled = false; // ended by a signal, not by exiting
    int code = 0;          // exit code; -1 when the end could not be observed
    int signal = 0;        // the signal that ended it, when signaled
};

// Time a child gets between SIGTERM and SIGKILL.
inline constexpr std::chrono::milliseconds kTerminateGrace{2000};

// A started child process. It is always reaped: by wait_for/terminate, or, when the object is
// released or destroyed while the child still runs, by a background waiter, so no zombie stays.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !ended_; }

    // Waits up to `timeout` for the child to end, returning early when it does; true when it has
    // ended (and was reaped).
    bool wait_for(std::chrono::milliseconds timeout);
    // SIGTERM, and SIGKILL when the child is still there after `grace`; the child is reaped.
    void terminate(std::chrono::milliseconds grace = kTerminateGrace);
    // Lets the child run on without this object; a background waiter reaps it when it ends.
    void release();

    const ExitStatus& status() const { return status_; }

private:
    friend struct ChildAccess;
    bool reap(bool block);
    void close_pidfd();

    int pid_ = -1;
    int pidfd_ = -1; // readable when the child ends; -1 when the kernel has no pidfd
    bool ended_ = false;
    ExitStatus status_;
};

// Starts words[0] with the words as its arguments (a name without "/" is looked up on PATH), in
// `working_folder` when that is not empty. The child inherits only stdin, stdout and stderr, gets
// the default signal handling and an empty signal mask. Returns 0, or the errno of the failure
// (the program missing, not executable, the folder missing...); an empty word list gives EINVAL.
int start_process(const std::vector<std::string>& words, const std::string& working_folder,
                  ChildProcess& child);

struct WaitOutcome {
    ExitStatus status;
    bool stopped = false; // ended by this wait because should_stop became true
};

// Waits for the child, waking every `poll` (at least 1 ms) to call `between_polls` (the caller's
// message pump; may be empty) and `should_stop` (may be empty); when should_stop answers true the
// child is terminated (SIGTERM, then SIGKILL after `grace`).
WaitOutcome wait_process(ChildProcess& child, std::chrono::milliseconds poll,
                         const std::function<void()>& between_polls,
                         const std::function<bool()>& should_stop,
                         std::chrono::milliseconds grace = kTerminateGrace);

// Starts a program that runs on by itself; it is reaped in the background when it ends.
// Returns 0 or the errno of the start.
int start_detached(const std::vector<std::string>& words, const std::string& working_folder);

struct CapturedRun {
    int error = 0;         // errno of the start; 0 when it started
    bool finished = false; // ended within the time limit (otherwise it was terminated)
    ExitStatus status;
    std::string output; // standard output, cut at the size limit
};

// Runs a helper program with stdin and stderr on /dev/null and collects its standard output;
// with `with_errors` its standard error is collected too, in the order it was written.
CapturedRun run_capture(const std::vector<std::string>& words, std::chrono::milliseconds time_limit,
                        std::size_t max_output = 65536, bool with_errors = false);

// The full path under which a program name would be started: a name with "/" when it is an
// executable file, else the first executable file of that name in a PATH folder; empty when none.
std::string find_program(const std::string& name);

} // namespace qorvex::platform
