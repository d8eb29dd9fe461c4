/*
 * Turns a comparison mode and its dates into a range of seconds, using period to find where a day
 * or second starts and ends.
 */
#include "quorvanel/query_dates.h"

#include <cmath>

namespace qorvex::quorvanel {

namespace {

// The first second of the period that holds value, and the first second after it.
bool period(TDateTime value, bool with_time, std::int64_t& start, std::int64_t& next) {
    if (!with_time) {
        auto day = std::floor(value);
        auto a = to_time_t(day);
        // The next midnight is converted by itself rather than by adding 86400 seconds, so a day
        // with a clock change keeps its true length.
        auto b = to_time_t(day + 1);
        if (!a || !b) {
            return false;
        }
        start = *a;
        next = *b;
        return true;
    }
    auto a = to_time_t(value);
    if (!a) {
        return false;
    }
    start = *a;
    next = start + 1;
    return true;
}

} // namespace

bool date_range(int flag, TDateTime from, TDateTime to, bool with_time,
                std::optional<DateRange>& out) {
    out.reset();
    // Mode 6 leaves out empty and returns before the dates are converted, so they may hold
    // anything.
    if (flag == 6) {
        return true;
    }
    if (flag < 0 || flag > 7) {
        return false;
    }
    std::int64_t start = 0, next = 0;
    if (!period(from, with_time, start, next)) {
        return false;
    }
    DateRange r;
    // from is inclusive and to is exclusive: "<=" therefore ends at next, while "<" ends at start.
    // Between day 10 and day 12 runs up to the start of day 13.
    switch (flag) {
    case 0:
        r = {start, next, false};
        break;
    case 1:
        r.to = start;
        break;
    case 2:
        r.to = next;
        break;
    case 3:
        r.from = start;
        break;
    case 4:
        r.from = next;
        break;
    case 5:
        r = {start, next, true};
        break;
    default: {
        std::int64_t end_start = 0, end_next = 0;
        if (!period(to, with_time, end_start, end_next)) {
            return false;
        }
        r = {start, end_next, false};
        break;
    }
    }
    out = r;
    return true;
}

} // namespace qorvex::quorvanel
