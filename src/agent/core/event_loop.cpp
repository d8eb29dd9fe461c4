#include "agent/core/event_loop.h"

#include <algorithm>
#include <utility>

#include "shared/message_pump.h"

namespace qorvex::agent {
namespace {
thread_local EventLoop* t_current = nullptr;
} // namespace

EventLoop::~EventLoop() {
    if (t_current == this) {
        t_current = nullptr;
    }
}

void EventLoop::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wakeup_.notify_all();
}

void EventLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeup_.notify_all();
}

bool EventLoop::run_tasks() {
    // Only the tasks queued when the call began: a task that posts itself again cannot keep the
    // loop here. One at a time, so a nested pump inside a task continues with the next one.
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        count = tasks_.size();
    }
    bool ran = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                break;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
        ran = true;
    }
    return ran;
}

bool EventLoop::pump() {
    bool ran = run_tasks();
    // Each timer that is due fires once per pump; the list is searched again after each one
    // because a handler may add, remove or re-arm timers.
    std::vector<const LoopTimer*> fired;
    for (;;) {
        const Clock::time_point now = Clock::now();
        LoopTimer* due = nullptr;
        for (LoopTimer* timer : timers_) {
            if (timer->enabled_ && timer->deadline_ <= now &&
                std::find(fired.begin(), fired.end(), timer) == fired.end() &&
                (due == nullptr || timer->deadline_ < due->deadline_)) {
                due = timer;
            }
        }
        if (due == nullptr) {
            break;
        }
        fired.push_back(due);
        ran = true;
        due->deadline_ = now + due->interval_;
        if (due->on_timer_) {
            // A copy: the handler may replace itself or destroy the timer.
            const std::function<void()> handler = due->on_timer_;
            handler();
        }
    }
    return ran;
}

EventLoop::Clock::time_point EventLoop::next_deadline() const {
    Clock::time_point next = Clock::time_point::max();
    for (const LoopTimer* timer : timers_) {
        if (timer->enabled_) {
            next = std::min(next, timer->deadline_);
        }
    }
    return next;
}

void EventLoop::run_once(std::chrono::milliseconds limit) {
    if (pump()) {
        return;
    }
    const Clock::time_point until = std::min(next_deadline(), Clock::now() + limit);
    {
        std::unique_lock lock(mutex_);
        wakeup_.wait_until(lock, until, [&] { return woken_ || !tasks_.empty(); });
        woken_ = false;
    }
    pump();
}

void EventLoop::make_current() {
    t_current = this;
}

EventLoop* EventLoop::current() {
    return t_current;
}

LoopTimer::LoopTimer(EventLoop& loop, std::chrono::milliseconds interval,
                     std::function<void()> on_timer)
    : loop_(loop), interval_(interval), on_timer_(std::move(on_timer)) {
    loop_.timers_.push_back(this);
}

LoopTimer::~LoopTimer() {
    auto& timers = loop_.timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void LoopTimer::set_enabled(bool enabled) {
    if (enabled && !enabled_) {
        deadline_ = EventLoop::Clock::now() + interval_;
    }
    enabled_ = enabled;
}

void LoopTimer::set_interval(std::chrono::milliseconds interval) {
    interval_ = interval;
    if (enabled_) {
        deadline_ = EventLoop::Clock::now() + interval_;
    }
}

void install_loop_message_pump() {
    set_message_pump([] {
        if (EventLoop* loop = EventLoop::current()) {
            loop->pump();
        }
    });
}

} // namespace qorvex::agent
