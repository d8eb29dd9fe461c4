#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace qorvex::server {

namespace {
std::mutex log_mutex;
std::atomic<bool> quiet{false};
} // namespace

void set_log_quiet(bool q) {
    quiet = q;
}

void log_line(const std::string& text) {
    if (quiet) {
        return;
    }
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    std::lock_guard lock(log_mutex);
    // gmtime under our lock: nothing else in the server calls it.
    utc = *std::gmtime(&now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(stderr, "%s quorvaneld: %s\n", stamp, text.c_str());
    std::fflush(stderr);
}

} // namespace qorvex::server
