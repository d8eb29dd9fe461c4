/*
 * Turns operator-written times into milliseconds since the epoch, and such milliseconds back into
 * local text. Calendar input goes through moment(), which converts local time and checks the
 * result by converting it back; relative amounts are plain subtraction from the caller's now_ms.
 * Output splits a moment with calendar_of().
 */
#include "shared/history/history_time.h"

#include <cstdio>
#include <ctime>
#include <regex>

#include "platform/local_time.h"

namespace qorvex::history {

namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Rounds down where C++ division rounds toward zero, so moments before 1970 fall in the right
// second: -1500 / 1000 gives -1 with a remainder, hence -2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

std::tm calendar_of(std::int64_t time_ms) {
    return platform::local_calendar(static_cast<std::time_t>(floor_div(time_ms, 1000)));
}

// The moment of a local calendar time; nullopt unless it names a real one (31 February is not
// moved to March).
std::optional<std::int64_t> moment(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::tm calendar{};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    const std::time_t at = platform::moment_from_local(calendar);
    if (at == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    const std::tm back = platform::local_calendar(at);
    // Only day and month are compared, so an hour that a clock change moves within the same day is
    // accepted.
    if (back.tm_mday != day || back.tm_mon != month - 1) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(at) * 1000;
}

std::optional<std::int64_t> midnight(std::int64_t time_ms) {
    const std::tm c = calendar_of(time_ms);
    return moment(c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, 0, 0, 0);
}

} // namespace

std::optional<std::int64_t> parse_when(const std::string& text, std::int64_t now_ms) {
    if (text == "now" || text == "agora") {
        return now_ms;
    }
    if (text == "today" || text == "hoje") {
        return midnight(now_ms);
    }
    if (text == "yesterday" || text == "ontem") {
        // Midnight of the day before today's midnight, whatever length a clock change gave it.
        const auto today = midnight(now_ms);
        // Taking 24 hours off would overshoot after a 23-hour day, landing at 23:00 two days back;
        // one hour lands within yesterday, whose midnight is then looked up.
        return today ? midnight(*today - kHour) : std::nullopt;
    }
    static const std::regex ago(R"(([0-9]{1,6})([mhd]))");
    static const std::regex iso(
        R"(([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?)");
    static const std::regex br(
        R"(([0-9]{2})/([0-9]{2})/([0-9]{4})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?)");
    std::smatch m;
    if (std::regex_match(text, m, ago)) {
        // Six digits at most keep the product small: 999999 days is about 8.6e13 ms, far inside 64
        // bits.
        const std::int64_t amount = std::stoll(m[1]);
        const char unit = m[2].str()[0];
        // A day here is a fixed 24 hours, so "1d" across a clock change gives a different local
        // hour.
        return now_ms - amount * (unit == 'm' ? kMinute : unit == 'h' ? kHour : kDay);
    }
    // Time groups left out count as 0, so a bare date means midnight.
    const auto part = [&m](int i) { return m[i].matched ? std::stoi(m[i]) : 0; };
    if (std::regex_match(text, m, iso)) {
        return moment(part(1), part(2), part(3), part(4), part(5), part(6));
    }
    if (std::regex_match(text, m, br)) {
        // Day comes first in this form: "05/03/2024" passes year 2024, month 3, day 5.
        return moment(part(3), part(2), part(1), part(4), part(5), part(6));
    }
    return std::nullopt;
}

std::string local_time_text(std::int64_t time_ms) {
    const std::tm c = calendar_of(time_ms);
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.tm_mday, c.tm_mon + 1,
                  c.tm_year + 1900, c.tm_hour, c.tm_min, c.tm_sec);
    return text;
}

std::string local_time_iso(std::int64_t time_ms) {
    const std::tm c = calendar_of(time_ms);
    // Minutes east of UTC. The sign is printed apart from the digits, so -210 becomes "-03:30"
    // without a second minus on the minutes.
    const long offset = c.tm_gmtoff / 60;
    char text[128];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  c.tm_year + 1900, c.tm_mon + 1, c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec,
                  static_cast<int>(time_ms - floor_div(time_ms, 1000) * 1000),
                  offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                  (offset < 0 ? -offset : offset) % 60);
    return text;
}

} // namespace qorvex::history
