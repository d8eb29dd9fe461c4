/*
 * Starts child processes with posix_spawn and follows them to their end. start_process and
 * run_capture describe the start in a SpawnRequest; spawn carries it out and hands the new pid to
 * a ChildProcess through ChildAccess::adopt. From then on reap records the exit status, wait_for
 * repeats it until a deadline, and wait_process, terminate and run_capture build on wait_for.
 * Giving up a ChildProcess does not end a running child: release leaves its collection to a
 * detached thread.
 */
#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qorvex::platform {

// Puts a new child into a ChildProcess, first releasing the one it held so that this one is still
// collected.
struct ChildAccess {
    static void adopt(ChildProcess& child, int pid) {
        child.release();
        child.pid_ = pid;
        child.ended_ = false;
        child.status_ = ExitStatus{};
#ifdef SYS_pidfd_open
        // A pidfd becomes readable when the child ends, so a wait can sleep until then.
        // Kernels or sandboxes without it fall back to short sleeps.
        child.pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    }
};

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr milliseconds kFallbackStep{5};

// Holds references: the words and the folder must outlive the request, which is why it is built
// right in the call to spawn.
struct SpawnRequest {
    const std::vector<std::string>& words;
    const std::string& working_folder;
    int stdout_fd = -1;               // dup2'ed onto stdout when >= 0
    bool quiet = false;               // stdin and stderr on /dev/null
    bool errors_to_stdout_fd = false; // stderr dup2'ed from stdout_fd too (after quiet)
};

// posix_spawn's file-action and attribute objects, destroyed when they go out of scope.
template <typename T, int (*Init)(T*), int (*Destroy)(T*)>
class SpawnObject {
public:
    SpawnObject() { ok_ = Init(&value_) == 0; }
    ~SpawnObject() {
        if (ok_) {
            Destroy(&value_);
        }
    }
    // A copy would destroy the same object twice.
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;
    bool ok() const { return ok_; }
    T* get() { return &value_; }

private:
    T value_{};
    bool ok_ = false;
};

using FileActions = SpawnObject<posix_spawn_file_actions_t, posix_spawn_file_actions_init,
                                posix_spawn_file_actions_destroy>;
using SpawnAttributes =
    SpawnObject<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// A relative program path with "/" is meant relative to our folder, not to the child's.
std::string program_for(const std::string& word, const std::string& working_folder) {
    // A bare name is left to the PATH search. With our folder at /srv, "tools/run" becomes
    // "/srv/tools/run". word must not be empty; spawn has refused that before.
    if (working_folder.empty() || word.front() == '/' || word.find('/') == std::string::npos) {
        return word;
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) {
        return word;
    }
    std::string absolute = cwd;
    absolute.append("/").append(word);
    return absolute;
}

int spawn(const SpawnRequest& request, ChildProcess& child) {
    if (request.words.empty() || request.words.front().empty()) {
        return EINVAL;
    }
    FileActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        return ENOMEM;
    }
    // Keeps the first failure: once it is non-zero, the remaining setup calls are skipped.
    int rc = 0;
    // The child performs the file actions in the order they are added. These come before the dup2
    // calls, so errors_to_stdout_fd can still move stderr from /dev/null to the pipe.
    if (request.quiet) {
        rc = rc != 0 ? rc
                     : posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
        rc = rc != 0 ? rc
                     : posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    }
    if (request.stdout_fd >= 0) {
        rc = rc != 0 ? rc : posix_spawn_file_actions_adddup2(actions.get(), request.stdout_fd, 1);
        if (request.errors_to_stdout_fd) {
            rc = rc != 0 ? rc
                         : posix_spawn_file_actions_adddup2(actions.get(), request.stdout_fd, 2);
        }
    }
    // Descriptors someone opened without close-on-exec must not leak into the child either.
    rc = rc != 0 ? rc : posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (!request.working_folder.empty()) {
        rc = rc != 0 ? rc
                     : posix_spawn_file_actions_addchdir_np(actions.get(),
                                                            request.working_folder.c_str());
    }
    // The child starts clean whatever this process blocks or ignores (SIGPIPE, SIGTERM...).
    sigset_t empty;
    sigset_t all;
    sigemptyset(&empty);
    sigfillset(&all);
    // The action of SIGKILL and SIGSTOP cannot be changed, so they stay out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    rc = rc != 0 ? rc : posix_spawnattr_setsigmask(attributes.get(), &empty);
    rc = rc != 0 ? rc : posix_spawnattr_setsigdefault(attributes.get(), &all);
    // Without these flags the mask and the default set above would be ignored.
    rc = rc != 0 ? rc
                 : posix_spawnattr_setflags(attributes.get(),
                                            POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        return rc;
    }

    // argv takes writable pointers, which point into this copy, so it must live until the spawn
    // call returns. argv[0] keeps the word as given even when program is made absolute.
    std::vector<std::string> args = request.words;
    const std::string program = program_for(args.front(), request.working_folder);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& word : args) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (program.find('/') != std::string::npos) {
        rc = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                         environ);
    } else {
        rc = posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                          environ);
    }
    if (rc != 0) {
        return rc;
    }
    // Reached only after a successful start; on failure child keeps what it held.
    ChildAccess::adopt(child, pid);
    return 0;
}

// Rounds up, so 0.4 ms left becomes 1 and not a zero timeout that would spin. The cap keeps the
// value within int; callers loop for the rest.
int poll_timeout(steady_clock::duration left) {
    const auto ms = std::chrono::ceil<milliseconds>(left).count();
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

} // namespace

ChildProcess::~ChildProcess() {
    release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), ended_(other.ended_), status_(other.status_) {
    // Emptied, so the other destructor neither collects this child nor closes its pidfd.
    other.pid_ = -1;
    other.pidfd_ = -1;
    other.ended_ = false;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        release();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        ended_ = other.ended_;
        status_ = other.status_;
        other.pid_ = -1;
        other.pidfd_ = -1;
        other.ended_ = false;
    }
    return *this;
}

void ChildProcess::close_pidfd() {
    if (pidfd_ >= 0) {
        close(pidfd_);
        pidfd_ = -1;
    }
}

// Collects the child if it has ended, or waits for that when block is set. False means it is still
// running; true means there is nothing left to wait for.
bool ChildProcess::reap(bool block) {
    if (!running()) {
        return true;
    }
    int raw = 0;
    pid_t got = 0;
    do {
        got = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) {
        return false;
    }
    // From here on the pid may belong to another process, so the child must count as ended before
    // anyone signals it.
    ended_ = true;
    close_pidfd();
    if (got < 0) {
        // Reaped elsewhere (SIGCHLD ignored by someone): the end is known, its status is not.
        status_ = ExitStatus{false, -1, 0};
    } else if (WIFSIGNALED(raw)) {
        status_ = ExitStatus{true, -1, WTERMSIG(raw)};
    } else {
        status_ = ExitStatus{false, WEXITSTATUS(raw), 0};
    }
    return true;
}

// Tries reap before looking at the clock, so a zero timeout still notices a child that has ended.
bool ChildProcess::wait_for(milliseconds timeout) {
    const auto deadline = steady_clock::now() + timeout;
    for (;;) {
        if (reap(false)) {
            return true;
        }
        const auto now = steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        const auto left = deadline - now;
        if (pidfd_ >= 0) {
            pollfd entry{pidfd_, POLLIN, 0};
            // Readable, timed out or interrupted, the next round's reap and clock decide.
            if (poll(&entry, 1, poll_timeout(left)) >= 0 || errno == EINTR) {
                continue;
            }
            close_pidfd(); // unusable: fall back to sleeping
        }
        std::this_thread::sleep_for(left < kFallbackStep ? left : kFallbackStep);
    }
}

// Returns only once the child is collected, so its status is set afterwards.
void ChildProcess::terminate(milliseconds grace) {
    if (!running()) {
        return;
    }
    // The child is not reaped yet, so its pid cannot have been given to another process.
    kill(pid_, SIGTERM);
    if (!wait_for(grace)) {
        // SIGKILL cannot be caught or ignored, so the wait after it needs no time limit.
        kill(pid_, SIGKILL);
        reap(true);
    }
}

void ChildProcess::release() {
    if (running()) {
        close_pidfd();
        // The thread gets the number, not this object, which may be gone long before the child
        // ends.
        const pid_t pid = pid_;
        try {
            std::thread([pid] {
                int raw = 0;
                while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            // No thread to be had: the child stays a zombie until this process ends.
        }
    } else {
        close_pidfd();
    }
    pid_ = -1;
    ended_ = false;
}

int start_process(const std::vector<std::string>& words, const std::string& working_folder,
                  ChildProcess& child) {
    return spawn(SpawnRequest{words, working_folder}, child);
}

WaitOutcome wait_process(ChildProcess& child, milliseconds poll,
                         const std::function<void()>& between_polls,
                         const std::function<bool()>& should_stop, milliseconds grace) {
    // A zero wait would make the loop below spin.
    if (poll < milliseconds(1)) {
        poll = milliseconds(1);
    }
    for (;;) {
        if (child.wait_for(poll)) {
            return WaitOutcome{child.status(), false};
        }
        if (between_polls) {
            between_polls();
        }
        // Asked after between_polls, so a stop requested there takes effect in the same round.
        if (should_stop && should_stop()) {
            child.terminate(grace);
            // A child that exits by itself on SIGTERM has an ordinary exit status; the true tells
            // that it was stopped.
            return WaitOutcome{child.status(), true};
        }
    }
}

int start_detached(const std::vector<std::string>& words, const std::string& working_folder) {
    ChildProcess child;
    const int rc = start_process(words, working_folder, child);
    child.release();
    return rc;
}

// One deadline covers both reading the output and waiting for the exit.
CapturedRun run_capture(const std::vector<std::string>& words, milliseconds time_limit,
                        std::size_t max_output, bool with_errors) {
    CapturedRun run;
    int pipe_fds[2];
    // Close-on-exec keeps both ends out of other children; the dup2 copy in this child does not
    // carry the flag.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        run.error = errno;
        return run;
    }
    ChildProcess child;
    const std::string no_folder;
    run.error = spawn(SpawnRequest{words, no_folder, pipe_fds[1], true, with_errors}, child);
    // While our copy of the write end is open, read would never report the end of the output.
    close(pipe_fds[1]);
    if (run.error != 0) {
        close(pipe_fds[0]);
        return run;
    }
    const auto deadline = steady_clock::now() + time_limit;
    bool open = true;
    char buffer[4096];
    while (open) {
        const auto now = steady_clock::now();
        if (now >= deadline) {
            break;
        }
        pollfd entry{pipe_fds[0], POLLIN, 0};
        const int ready = poll(&entry, 1, poll_timeout(deadline - now));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got > 0) {
            // Past the limit the output is read and dropped, so the child never blocks on a
            // full pipe.
            const auto room = max_output - std::min(max_output, run.output.size());
            // With max_output 5000 and 4096 bytes held, room is 904 and the rest of the chunk is
            // dropped.
            run.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
        } else if (got == 0 || errno != EINTR) {
            open = false;
        }
    }
    close(pipe_fds[0]);
    const auto now = steady_clock::now();
    const auto left =
        now < deadline ? std::chrono::ceil<milliseconds>(deadline - now) : milliseconds(0);
    // A child that closes its output but keeps running gets only what is left of the limit.
    run.finished = !open && child.wait_for(left);
    if (!run.finished) {
        child.terminate();
    }
    run.status = child.status();
    return run;
}

std::string find_program(const std::string& name) {
    const auto executable_file = [](const std::string& path) {
        struct stat st {};
        // Folders can pass the X_OK test too, so the kind is checked as well.
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string::npos) {
        return executable_file(name) ? name : std::string();
    }
    const char* configured = std::getenv("PATH");
    // The same default the C library's PATH search uses.
    const std::string path = configured != nullptr ? configured : "/bin:/usr/bin";
    std::size_t start = 0;
    // The <= admits an empty last entry: in "/bin:" start reaches 5, the size, and the current
    // folder is tried.
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        // An empty entry is the current folder.
        std::string candidate = end == start ? std::string(".") : path.substr(start, end - start);
        candidate.append("/").append(name);
        if (executable_file(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace qorvex::platform
