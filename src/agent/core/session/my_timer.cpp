/*
 * Runs a handler periodically on the event loop of the thread that made the timer, while letting
 * other threads change its settings. Setters store a value under the mutex and then call changed,
 * which re-arms the loop's timer directly on the owner thread or posts that work to the loop. All
 * the data sits in a shared State, so a posted task can tell through a weak reference whether the
 * timer still exists.
 */
#include "agent/core/session/my_timer.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "agent/core/agent_identity.h"
#include "shared/event_log.h"

namespace qorvex::agent {

struct TMyTimer::State {
    explicit State(EventLoop& owner_loop) : loop(owner_loop) {}

    // Brings the loop's timer in line with the values; on the owner thread only.
    void apply() {
        // The values are copied under the lock and the loop's timer is handled after its release,
        // so the mutex is never held during calls into the loop.
        bool run = false;
        std::uint32_t interval = 0;
        {
            std::lock_guard lock(mutex);
            run = FEnabled && FInterval != 0 && FOnTimer;
            interval = FInterval;
        }
        // The destructor resets the timer before it lets go of the state, so an empty pointer
        // means there is nothing left to arm.
        if (!timer) {
            return;
        }
        // Switching off first makes the change start a full new interval; when run is false the
        // timer just stays off.
        timer->set_enabled(false);
        if (run) {
            timer->set_interval(std::chrono::milliseconds(interval));
            timer->set_enabled(true);
        }
    }

    // The handler is copied and called without the lock because it may use the setters itself, for
    // instance to disable the timer, and the mutex is not recursive. The copy also stays alive if
    // the handler replaces itself.
    void fire() {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex);
            handler = FOnTimer;
        }
        if (!handler) {
            return;
        }
        // Nothing thrown by a handler may leave the loop that runs it.
        try {
            handler();
        } catch (const std::exception& error) {
            p_LogEventoWindows(kServiceName, 999, std::string("TMyTimer.OnTimer: ") + error.what(),
                               kApplicationTitle);
        } catch (...) {
            p_LogEventoWindows(kServiceName, 999, "TMyTimer.OnTimer", kApplicationTitle);
        }
    }

    EventLoop& loop;
    // Taken from the constructing thread, so a timer given an explicit loop must be built on the
    // thread that runs that loop.
    std::thread::id owner = std::this_thread::get_id();
    std::unique_ptr<LoopTimer> timer;

    mutable std::mutex mutex; // guards the values below
    std::uint32_t FInterval = 1000;
    std::function<void()> FOnTimer;
    bool FEnabled = false;
    int FTag = 0;
};

namespace {

EventLoop& current_loop() {
    EventLoop* loop = EventLoop::current();
    if (loop == nullptr) {
        throw std::runtime_error(
            "TMyTimer.UpdateTimer: Not enough timers available, FWindowHandle=0");
    }
    return *loop;
}

} // namespace

TMyTimer::TMyTimer() : TMyTimer(current_loop()) {}

TMyTimer::TMyTimer(EventLoop& loop) : state_(std::make_shared<State>(loop)) {
    // The callback holds a raw pointer because a shared one would form a cycle through the timer
    // and keep the state from being freed. It stays valid since the state owns the timer.
    State* state = state_.get();
    state_->timer = std::make_unique<LoopTimer>(loop, std::chrono::milliseconds(1000),
                                                [state] { state->fire(); });
}

TMyTimer::~TMyTimer() {
    // Tasks still queued for the loop hold only a weak reference and find the state gone.
    state_->timer.reset();
}

// Call without holding the mutex, since apply locks it; that is why the setters close their locked
// block first. From another thread the setter returns before the timer has changed. A posted task
// reads the values current when it runs, so several quick changes end with the latest ones.
void TMyTimer::changed() {
    if (std::this_thread::get_id() == state_->owner) {
        state_->apply();
        return;
    }
    state_->loop.post([weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) {
            state->apply();
        }
    });
}

bool TMyTimer::Enabled() const {
    std::lock_guard lock(state_->mutex);
    return state_->FEnabled;
}

void TMyTimer::SetEnabled(bool value) {
    {
        std::lock_guard lock(state_->mutex);
        state_->FEnabled = value;
    }
    changed();
}

std::uint32_t TMyTimer::Interval() const {
    std::lock_guard lock(state_->mutex);
    return state_->FInterval;
}

void TMyTimer::SetInterval(std::uint32_t milliseconds) {
    {
        std::lock_guard lock(state_->mutex);
        state_->FInterval = milliseconds;
    }
    changed();
}

void TMyTimer::SetOnTimer(std::function<void()> handler) {
    {
        std::lock_guard lock(state_->mutex);
        state_->FOnTimer = std::move(handler);
    }
    changed();
}

int TMyTimer::Tag() const {
    std::lock_guard lock(state_->mutex);
    return state_->FTag;
}

// The tag plays no part in timing, so changed is not called and a running interval is not
// restarted.
void TMyTimer::SetTag(int value) {
    std::lock_guard lock(state_->mutex);
    state_->FTag = value;
}

} // namespace qorvex::agent
