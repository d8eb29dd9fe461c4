#include "shared/activity_liveness.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace qorvex {
namespace {

// The text, blanks around it ignored, as a whole decimal number of type T.
template <typename T>
std::optional<T> parse_decimal(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t last = text.find_last_not_of(" \t") + 1;
    const char* begin = text.data() + first;
    const char* end = text.data() + last;
    if (*begin == '+') {
        ++begin;
    }
    T value{};
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool monitor_sees_agent_alive(const std::string& stored_tick, std::uint64_t now_ms) {
    std::int64_t value = parse_decimal<std::int64_t>(stored_tick).value_or(0);
    if (value < 0) {
        // Garbage rather than a tick; a wrapped subtraction must not make it look fresh.
        return false;
    }
    if (static_cast<std::uint64_t>(value) > now_ms) {
        value = 0;
    }
    return now_ms - static_cast<std::uint64_t>(value) <= kMonitorAliveLimitMs;
}

bool watchdog_must_restart(const std::string& stored_tick, std::uint32_t now_ms,
                           std::uint32_t grace_from_ms, std::uint32_t limit_ms) {
    // The counter is an unsigned 32-bit value that writers may put down either way: above 2^31
    // (after 24.8 days of uptime) as an unsigned number or as its negative signed reading. Both
    // are the same tick; refusing the unsigned form would blind the watchdog for 24.8 days.
    const std::optional<std::int64_t> value = parse_decimal<std::int64_t>(stored_tick);
    const bool in_range =
        value && *value >= INT32_MIN && *value <= static_cast<std::int64_t>(UINT32_MAX);
    const std::uint32_t tick = in_range ? static_cast<std::uint32_t>(*value) : now_ms;
    const auto age = static_cast<std::uint32_t>(now_ms - tick);
    const auto grace = static_cast<std::uint32_t>(now_ms - grace_from_ms);
    return age > limit_ms && grace > limit_ms;
}

} // namespace qorvex
