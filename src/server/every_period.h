#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

namespace qorvex::server {

// Says "due" at most once per period, to whichever thread asks first: housekeeping done in
// passing by requests, so no request pays for it more often than that.
class EveryPeriod {
public:
    explicit EveryPeriod(std::chrono::seconds period) : period_(period.count()) {}

    bool due() {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        std::int64_t last = last_.load();
        return (last == never || now - last >= period_) && last_.compare_exchange_strong(last, now);
    }

private:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min();
    std::int64_t period_;
    std::atomic<std::int64_t> last_{never};
};

} // namespace qorvex::server
