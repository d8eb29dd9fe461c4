#include <gtest/gtest.h>

#include "shared/activity_liveness.h"

namespace qorvex {
namespace {

TEST(ActivityLiveness, MonitorWindowRule) {
    const struct {
        const char* stored;
        std::uint64_t now;
        bool alive;
    } cases[] = {
        {"100000", 100000, true},
        {"85000", 100000, true},  // exactly 15000 old
        {"84999", 100000, false}, // one more
        {"0", 100000, false},     // the missing key reads as the default "0"
        {"0", 15000, true},       // ...which counts as fresh right after boot
        {"abc", 100000, false},
        {"", 100000, false},
        // Written before a reboot: larger than the new tick, taken as 0.
        {"900000000", 100000, false},
        {"900000000", 10000, true},
        {"-5", 100000, false},
        {"9223372036854775807", 100000, false},
        {"99999999999999999999", 100000, false}, // not a 64-bit number
        {"5000000000", 5000010000, true},        // beyond 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitor_sees_agent_alive(c.stored, c.now), c.alive)
            << c.stored << " at " << c.now;
    }
}

TEST(ActivityLiveness, WatchdogRule) {
    const struct {
        const char* stored;
        std::uint32_t now;
        std::uint32_t previous;
        bool restart;
    } cases[] = {
        {"105000", 105000, 100000, false},
        {"160000", 165000, 100000, false}, // written 60000 after the previous check
        {"160001", 165000, 100000, true},
        // Older than the previous check: the unsigned difference wraps and is huge.
        {"99999", 105000, 100000, true},
        // Missing key, not a number, out of range: the current tick, about 5000 after the check.
        {"", 105000, 100000, false},
        {"abc", 105000, 100000, false},
        {"99999999999", 105000, 100000, false},
        {"", 200000, 100000, true}, // the default obeys the same rule
        // After 24.8 days of uptime the tick passes 2^31; it may be written signed or unsigned.
        {"-2147483000", 2147484296u, 2147484000u, false},
        {"2147484296", 2147484296u, 2147484000u, false},
        {"4294967000", 4294967000u, 4294900000u, true},
        {"4294967000", 4294967000u, 4294960000u, false},
        // Across the 2^32 wrap: written just after it, checked just before.
        {"1000", 1000, 4294966000u, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(watchdog_must_restart(c.stored, c.now, c.previous), c.restart)
            << c.stored << " now " << c.now << " previous " << c.previous;
    }
}

} // namespace
} // namespace qorvex
