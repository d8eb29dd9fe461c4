/*
 * Converts between calendar parts, system times and a day count held in a double, whose whole part
 * is the day since 30/12/1899 and whose fraction is the time of day. Encoding checks the parts and
 * then goes through days_from_civil and combine; decoding splits the value and goes back through
 * civil_from_days. Conversions to and from system time pass through local calendar time. The
 * current time comes from a replaceable clock, guarded by its own mutex.
 */
#include "shared/datetime.h"

#include <cmath>
#include <mutex>

#include "platform/local_time.h"

namespace qorvex {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Days from 01/01/1970 back to 30/12/1899.
constexpr std::int64_t kUnixEpochDay = 25569;

// Days since 01/01/1970 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end. For 01/01/1970, y becomes
    // 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // The adjustment makes the division round down for negative days, which keeps doe within 0 to
    // 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0));
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// A day number and a time of day in milliseconds, the way the value is read.
TDateTime combine(std::int64_t day, std::int64_t ms) {
    const double fraction = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    // The fraction counts forward in time even on negative days, so it is subtracted there: 06:00
    // on day -1 is -1.25, not -0.75.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

std::mutex clock_mutex;
ClockFunction clock_function; // guarded by clock_mutex; empty means the system clock

} // namespace

std::optional<TDateTime> try_encode_date(int year, int month, int day) {
    // The month is checked before days_in_month, which uses it as an array index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month)) {
        return std::nullopt;
    }
    return static_cast<double>(
        days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kUnixEpochDay);
}

std::optional<TDateTime> try_encode_time(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999) {
        return std::nullopt;
    }
    return combine(0, ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + millisecond);
}

std::optional<TDateTime> try_encode_date_time(const DateTimeParts& p) {
    const auto date = try_encode_date(p.year, p.month, p.day);
    const auto time = try_encode_time(p.hour, p.minute, p.second, p.millisecond);
    if (!date || !time) {
        return std::nullopt;
    }
    // Rounding recovers the exact millisecond, as the fraction times 86400000 may land just beside
    // a whole number.
    return combine(static_cast<std::int64_t>(*date),
                   std::llround(*time * static_cast<double>(kMsPerDay)));
}

DateTimeParts decode_date_time(TDateTime value) {
    DateTimeParts parts;
    if (!std::isfinite(value)) {
        return parts;
    }
    const double whole = std::trunc(value);
    std::int64_t day = static_cast<std::int64_t>(whole);
    std::int64_t ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
    // Rounding can reach a full day: 1.999999999999 gives 86400000 ms, which becomes 00:00 of day
    // 2 instead of hour 24.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    }
    civil_from_days(day - kUnixEpochDay, parts.year, parts.month, parts.day);
    parts.hour = static_cast<int>(ms / 3600000);
    parts.minute = static_cast<int>(ms / 60000 % 60);
    parts.second = static_cast<int>(ms / 1000 % 60);
    parts.millisecond = static_cast<int>(ms % 1000);
    return parts;
}

TDateTime to_date_time(std::chrono::system_clock::time_point moment) {
    const auto since_epoch =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
    auto seconds = since_epoch / 1000;
    auto ms = since_epoch % 1000;
    // Division truncates toward zero, so moments before 1970 need a borrow: -1 ms becomes second
    // -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::tm local = platform::local_calendar(static_cast<std::time_t>(seconds));
    DateTimeParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,       local.tm_hour,
                        local.tm_min,         local.tm_sec,     static_cast<int>(ms)};
    // A leap second reads as the last second of its minute.
    parts.second = parts.second > 59 ? 59 : parts.second;
    // A local year outside 1 to 9999 cannot be encoded and gives 0.0, which reads as 30/12/1899
    // 00:00.
    return try_encode_date_time(parts).value_or(0.0);
}

TDateTime to_date_time(std::time_t moment) {
    return to_date_time(std::chrono::system_clock::from_time_t(moment));
}

std::optional<std::time_t> to_time_t(TDateTime value) {
    // The bounds are 01/01/0001 and the midnight after 31/12/9999; they also keep the conversion
    // to an integer day in range.
    if (!std::isfinite(value) || value < -693593.0 || value > 2958466.0) {
        return std::nullopt;
    }
    const DateTimeParts parts = decode_date_time(value);
    std::tm calendar{};
    calendar.tm_year = parts.year - 1900;
    calendar.tm_mon = parts.month - 1;
    calendar.tm_mday = parts.day;
    calendar.tm_hour = parts.hour;
    calendar.tm_min = parts.minute;
    calendar.tm_sec = parts.second;
    const std::time_t moment = platform::moment_from_local(calendar);
    if (moment == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return moment;
}

std::optional<std::chrono::system_clock::time_point> to_time_point(TDateTime value) {
    const auto moment = to_time_t(value);
    if (!moment) {
        return std::nullopt;
    }
    // to_time_t keeps whole seconds only, so the milliseconds are decoded again and added.
    return std::chrono::system_clock::from_time_t(*moment) +
           std::chrono::milliseconds(decode_date_time(value).millisecond);
}

void set_clock(ClockFunction clock) {
    const std::lock_guard lock(clock_mutex);
    clock_function = std::move(clock);
}

std::chrono::system_clock::time_point clock_now() {
    ClockFunction clock;
    {
        const std::lock_guard lock(clock_mutex);
        // Copied under the lock but called outside it, so a clock function may itself call
        // set_clock or clock_now without deadlock.
        clock = clock_function;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

TDateTime now() {
    return to_date_time(clock_now());
}

} // namespace qorvex
