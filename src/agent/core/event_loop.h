#pragma once

// The event loop of a thread: tasks posted from any thread and timers owned by the loop's thread.
// The agent's waiting loops pump it from inside a running handler (waiting for the session
// threads from a timer tick, for instance), so pumping is re-entrant: a handler may call pump()
// or run_once() again, and the nested call runs whatever else is due.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace qorvex::agent {

class LoopTimer;

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;

    EventLoop() = default;
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Queues a task for the loop's thread. Safe from any thread.
    void post(std::function<void()> task);
    // Ends a wait of run_once early. Safe from any thread.
    void wake();

    // Runs the tasks queued so far and the timers that are due, without waiting. True when
    // something ran.
    bool pump();
    // Runs what is due; when nothing was, sleeps until the next timer, a post, a wake or `limit`,
    // and runs what is due then.
    void run_once(std::chrono::milliseconds limit);

    // Binds the loop to the calling thread for current() and the process's message pump.
    void make_current();
    static EventLoop* current();

private:
    friend class LoopTimer;

    bool run_tasks();
    Clock::time_point next_deadline() const;

    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::deque<std::function<void()>> tasks_;
    bool woken_ = false;
    std::vector<LoopTimer*> timers_; // touched by the loop's thread only
};

// A timer of the loop's thread, created disabled. Enabling it, or changing its interval while
// enabled, starts a new full interval. Use it from the loop's thread only.
class LoopTimer {
public:
    LoopTimer(EventLoop& loop, std::chrono::milliseconds interval, std::function<void()> on_timer);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    void set_enabled(bool enabled);
    bool enabled() const { return enabled_; }
    void set_interval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return interval_; }
    void set_handler(std::function<void()> on_timer) { on_timer_ = std::move(on_timer); }

private:
    friend class EventLoop;

    EventLoop& loop_;
    std::chrono::milliseconds interval_;
    std::function<void()> on_timer_;
    bool enabled_ = false;
    EventLoop::Clock::time_point deadline_{};
};

// Makes the process's message pump (shared/message_pump.h) pump the calling thread's loop.
void install_loop_message_pump();

} // namespace qorvex::agent
