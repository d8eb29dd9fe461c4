#pragma once

// TMyTimer: a timer of the event loop of the thread that creates it. Its handler runs on that
// thread, and only while the thread runs its loop, which every waiting loop of the sessions does.
// It runs only when enabled, with a non-zero interval and a handler; setting Enabled, Interval or
// OnTimer starts a new full interval.
//
// The properties may be set from any thread (a task thread's event line arms the session's
// publication timer): the values are kept under a lock, and a change made on another thread
// reaches the loop as a posted task, so the loop's timer itself is touched by its own thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "agent/core/event_loop.h"

namespace qorvex::agent {

class TMyTimer {
public:
    // A timer of the calling thread's current loop; std::runtime_error when the thread has none.
    TMyTimer();
    explicit TMyTimer(EventLoop& loop);
    ~TMyTimer(); // on the creating thread
    TMyTimer(const TMyTimer&) = delete;
    TMyTimer& operator=(const TMyTimer&) = delete;

    bool Enabled() const;
    void SetEnabled(bool value);
    std::uint32_t Interval() const;
    void SetInterval(std::uint32_t milliseconds);
    void SetOnTimer(std::function<void()> handler);
    int Tag() const;
    void SetTag(int value);

private:
    struct State;
    void changed();

    std::shared_ptr<State> state_;
};

} // namespace qorvex::agent
