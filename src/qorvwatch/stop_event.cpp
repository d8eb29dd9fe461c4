/*
 * A mutex guards the flag on both sides, so a signal cannot slip between a waiter's test and its
 * sleep; the predicate also absorbs spurious wake-ups.
 */
#include "qorvwatch/stop_event.h"

namespace qorvex::qorvwatch {

void StopEvent::signal() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    changed_.notify_all();
}

bool StopEvent::signalled() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return signalled_;
}

bool StopEvent::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

} // namespace qorvex::qorvwatch
