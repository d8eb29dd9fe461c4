/*
 * Checks that the millisecond tick grows across a 30 ms sleep and that the 32-bit tick follows its
 * low half, by unsigned subtraction that survives a wrap.
 */
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qorvex::platform {
namespace {

TEST(Tick, AdvancesWithTimeAndAgreesWithItsLow32Bits) {
    const auto before = tick_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto after = tick_ms();
    EXPECT_GE(after - before, 25u);
    EXPECT_LT(after - before, 5000u);
    EXPECT_LE(static_cast<std::uint32_t>(tick32() - static_cast<std::uint32_t>(after)), 5000u);
}

} // namespace
} // namespace qorvex::platform
