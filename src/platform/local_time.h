#pragma once

// The machine's time zone: conversions between moments and local calendar time.

#include <ctime>

namespace qorvex::platform {

// Local calendar time of a moment (localtime_r, thread-safe).
std::tm local_calendar(std::time_t moment);

// The moment of a local calendar time (year, month, day, hour, minute, second); the time zone,
// not tm_isdst, decides daylight saving time. A time skipped by a clock change moves forward as
// the C library normalises it. -1 when the system cannot represent it.
std::time_t moment_from_local(const std::tm& calendar);

} // namespace qorvex::platform
