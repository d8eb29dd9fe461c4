#pragma once

// Dates and times as the programs keep them: a day number. The whole part counts days since
// 30/12/1899, the fraction is the time of day, all in local time. Before that day the whole part
// is negative and the fraction still adds time (-1.25 is 29/12/1899 06:00).
//
// Every reading of the current time goes through one clock, which tests can set.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

namespace qorvex {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Nothing when the date does not exist (month 1-12, the month's days, year 1-9999).
std::optional<TDateTime> try_encode_date(int year, int month, int day);
// Nothing unless hour < 24, minute < 60, second < 60 and millisecond < 1000.
std::optional<TDateTime> try_encode_time(int hour, int minute, int second, int millisecond = 0);
// Date and time together, with the time added as the sign of the date requires.
std::optional<TDateTime> try_encode_date_time(const DateTimeParts& parts);

// The calendar parts, the time rounded to the nearest millisecond.
DateTimeParts decode_date_time(TDateTime value);

// Local time of a moment and back.
TDateTime to_date_time(std::chrono::system_clock::time_point moment);
TDateTime to_date_time(std::time_t moment);
// Nothing when the date is outside what the system's time can hold.
std::optional<std::time_t> to_time_t(TDateTime value);
std::optional<std::chrono::system_clock::time_point> to_time_point(TDateTime value);

// The clock every reading of the current time uses. An empty function puts back the system
// clock. Safe to call from any thread, though it is meant to be set at start-up or in tests.
using ClockFunction = std::function<std::chrono::system_clock::time_point()>;
void set_clock(ClockFunction clock);
std::chrono::system_clock::time_point clock_now();

// The current local date and time.
TDateTime now();

} // namespace qorvex
