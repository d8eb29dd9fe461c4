#pragma once

// The packed date-time stamp used for file dates: 32 bits, the date in the high word (bits 9-15
// year - 1980, 5-8 month, 0-4 day) and the time in the low word (bits 11-15 hour, 5-10 minute,
// 0-4 seconds / 2). Local time, 2-second resolution, years 1980 to 2107.

#include <cstdint>
#include <ctime>
#include <optional>

#include "shared/datetime.h"

namespace qorvex {

// Seconds are rounded down to even and milliseconds dropped. Nothing for dates outside 1980-2107.
std::optional<std::uint32_t> packed_from_date_time(TDateTime value);
std::optional<std::uint32_t> packed_from_time_t(std::time_t moment);

// Nothing when a field holds an impossible value (month 0, day 31 of April, hour 24, ...).
std::optional<TDateTime> date_time_from_packed(std::uint32_t packed);
std::optional<std::time_t> time_t_from_packed(std::uint32_t packed);

} // namespace qorvex
