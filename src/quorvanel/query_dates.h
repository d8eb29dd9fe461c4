#pragma once

#include <optional>

#include "quorvanel/records.h"
#include "shared/datetime.h"

namespace qorvex::quorvanel {

// The date filters of a listing, as ranges of seconds. flag is the comparison mode: 0 "=",
// 1 "<", 2 "<=", 3 ">=", 4 ">", 5 "<>", 6 any, 7 between from and to (inclusive). Without
// with_time only the calendar day of from (and to) counts, in local time; with it the second.
// Returns false for a mode out of range or a date the system cannot convert.
bool date_range(int flag, TDateTime from, TDateTime to, bool with_time,
                std::optional<DateRange>& out);

} // namespace qorvex::quorvanel
