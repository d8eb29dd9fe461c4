#pragma once

#include <cstdint>

namespace qorvex::platform {

// Milliseconds since boot, counting suspended time (CLOCK_BOOTTIME): the system tick counter
// the programs exchange through their files.
std::uint64_t tick_ms();

// The same counter cut to 32 bits, for the places that compare ticks with unsigned 32-bit
// wrap-around.
std::uint32_t tick32();

} // namespace qorvex::platform
