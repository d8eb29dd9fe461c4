/*
 * Writes the first event of a period as a warning and only counts the rest; their number goes out
 * with the next one written.
 */
#include "server/log_limiter.h"

#include "server/log.h"

namespace qorvex::server {

void LogLimiter::note(const std::string& text) {
    auto now = std::chrono::steady_clock::now();
    std::int64_t left_out = 0;
    {
        std::lock_guard lock(mutex_);
        if (now < next_) {
            ++left_out_;
            return;
        }
        next_ = now + period_;
        left_out = left_out_;
        left_out_ = 0;
    }
    // Outside the lock, so slow output does not hold up threads that only count.
    log_warning(left_out == 0
                    ? text
                    : text + " (and " + std::to_string(left_out) + " more like it before)");
}

} // namespace qorvex::server
