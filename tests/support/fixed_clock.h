#pragma once

#include <chrono>
#include <optional>

#include "shared/datetime.h"

namespace qorvex::test {

// Sets the programs' clock (shared/datetime.h) to a local date and time for the life of the
// object, then puts the system clock back. The clock belongs to the whole process.
class FixedClock {
public:
    FixedClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
        set(year, month, day, hour, minute, second);
    }
    ~FixedClock() { set_clock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
        const std::optional<TDateTime> when =
            try_encode_date_time({year, month, day, hour, minute, second, 0});
        const auto moment = when ? to_time_point(*when) : std::nullopt;
        const auto fixed = moment.value_or(std::chrono::system_clock::time_point{});
        set_clock([fixed] { return fixed; });
    }
};

} // namespace qorvex::test
