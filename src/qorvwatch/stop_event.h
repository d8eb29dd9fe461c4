#pragma once

// The monitor's stop event: set once (by the stop signal, from another thread) and then stays
// set; every wait of the monitor waits on it, so a stop ends any wait at once.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qorvex::qorvwatch {

class StopEvent {
public:
    void signal();
    bool signalled() const;
    // Waits up to `timeout`; true when the event is set (at once when it already was).
    bool wait_for(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace qorvex::qorvwatch
