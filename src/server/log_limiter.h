#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace qorvex::server {

// Logs the first of a kind of event, then at most one line per period with the count of the
// ones left out, so a flood of connections cannot flood the log as well.
class LogLimiter {
public:
    explicit LogLimiter(std::chrono::seconds period = std::chrono::seconds(10)) : period_(period) {}
    void note(const std::string& text);

private:
    std::mutex mutex_;
    std::chrono::seconds period_;
    std::chrono::steady_clock::time_point next_{};
    std::int64_t left_out_ = 0;
};

} // namespace qorvex::server
