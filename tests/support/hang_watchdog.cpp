#include "support/hang_watchdog.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <fstream>
#include <sys/syscall.h>
#include <unistd.h>

// Present in the sanitized trees, where it names the function and line of an address; absent
// elsewhere.
extern "C" void __sanitizer_symbolize_pc(void* pc, const char* format, char* out, std::size_t size)
    __attribute__((weak));

namespace qorvex::test {
namespace {

// The stack of one thread at a time, taken by the thread itself in the signal handler (which
// only unwinds: naming the frames allocates, so the watchdog does it afterwards).
constexpr int kMaxFrames = 64;
void* g_frames[kMaxFrames];
std::atomic<int> g_frame_count{-1};

void take_own_stack(int) {
    // The load orders the watchdog's reading of the last stack before this writing.
    if (g_frame_count.load() < 0) {
        g_frame_count.store(backtrace(g_frames, kMaxFrames));
    }
}

void write_taken_stack() {
    const int count = g_frame_count.load();
    if (__sanitizer_symbolize_pc == nullptr) {
        backtrace_symbols_fd(g_frames, count, STDERR_FILENO);
        return;
    }
    for (int i = 0; i < count; ++i) {
        char line[1024];
        __sanitizer_symbolize_pc(g_frames[i], "%p %F %L", line, sizeof line);
        std::fprintf(stderr, "    #%d %s\n", i, line);
    }
}

std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// "S (sleeping)"-style state letter: the field after the name, which may itself hold blanks.
std::string scheduler_state(const std::filesystem::path& task) {
    const std::string stat = first_line(task / "stat");
    const auto end_of_name = stat.rfind(')');
    return end_of_name == std::string::npos || end_of_name + 2 >= stat.size()
               ? "?"
               : stat.substr(end_of_name + 2, 1);
}

void write_every_thread() {
    const int stack_signal = SIGRTMIN + 4;
    struct sigaction action {};
    action.sa_handler = take_own_stack;
    sigemptyset(&action.sa_mask);
    sigaction(stack_signal, &action, nullptr);
    const auto own = static_cast<pid_t>(syscall(SYS_gettid));
    void* warm_up[1];
    backtrace(warm_up, 1); // the unwinder loads its library on first use, never in a handler
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
        std::fprintf(stderr, "--- thread %d \"%s\" state %s wchan %s%s\n", tid,
                     first_line(task.path() / "comm").c_str(), scheduler_state(task.path()).c_str(),
                     first_line(task.path() / "wchan").c_str(), tid == own ? " (watchdog)" : "");
        std::fflush(stderr);
        if (tid == own) {
            continue;
        }
        g_frame_count.store(-1);
        syscall(SYS_tgkill, getpid(), tid, stack_signal);
        for (int i = 0; i < 200 && g_frame_count.load() < 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (g_frame_count.load() < 0) {
            std::fprintf(stderr, "    (no stack: the thread did not take the signal)\n");
        } else {
            write_taken_stack();
        }
        std::fflush(stderr);
    }
}

} // namespace

HangWatchdog::HangWatchdog(std::string what, std::chrono::milliseconds limit,
                           std::function<std::string()> describe)
    : what_(std::move(what)), describe_(std::move(describe)),
      thread_([this, limit] { watch(limit); }) {}

HangWatchdog::~HangWatchdog() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    disarmed_.notify_all();
    thread_.join();
}

void HangWatchdog::watch(std::chrono::milliseconds limit) {
    {
        std::unique_lock lock(mutex_);
        if (disarmed_.wait_for(lock, limit, [this] { return done_; })) {
            return;
        }
    }
    std::fprintf(stderr, "\nHANG: %s did not end within %lld ms\n", what_.c_str(),
                 static_cast<long long>(limit.count()));
    if (describe_) {
        std::fprintf(stderr, "%s\n", describe_().c_str());
    }
    std::fflush(stderr);
    write_every_thread();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace qorvex::test
