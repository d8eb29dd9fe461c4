/*
 * Reads the boot-time clock as whole milliseconds: 12 s and 345678901 ns give 12345. The 32-bit
 * form keeps the low half.
 */
#include "platform/tick.h"

#include <ctime>

namespace qorvex::platform {

std::uint64_t tick_ms() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint32_t tick32() { return static_cast<std::uint32_t>(tick_ms()); }

} // namespace qorvex::platform
