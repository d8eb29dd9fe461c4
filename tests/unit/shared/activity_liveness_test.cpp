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
        std::uint32_t grace_from; // the monitor's start, or its last start of the agent
        bool restart;
    } cases[] = {
        {"105000", 105000, 0, false},
        {"45000", 105000, 0, false}, // a minute old: not yet
        {"44999", 105000, 0, true},
        // The agent signals every 9 s and the monitor checks every 5 s: a tick from before the
        // previous check is a healthy agent's.
        {"96000", 105000, 0, false},
        // Stale, but the agent was started less than a minute ago: its first tick may be on its
        // way.
        {"1000", 105000, 50000, false},
        {"1000", 105000, 44999, true},
        // Missing key, not a number, out of range: the current tick.
        {"", 105000, 0, false},
        {"abc", 105000, 0, false},
        {"99999999999", 105000, 0, false},
        // Written before a reboot, above the current tick: the difference wraps and is huge.
        {"900000", 105000, 0, true},
        // After 24.8 days of uptime the tick passes 2^31; it may be written signed or unsigned.
        {"-2147483000", 2147484296u, 0, false},
        {"2147484296", 2147484296u, 0, false},
        {"4294900000", 4294967000u, 0, true},
        // Across the 2^32 wrap: written just before it, checked just after.
        {"4294966000", 1000, 4294000000u, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(watchdog_must_restart(c.stored, c.now, c.grace_from), c.restart)
            << c.stored << " now " << c.now << " grace from " << c.grace_from;
    }
    EXPECT_TRUE(watchdog_must_restart("1000", 5000, 0, 3000)); // a shorter limit
    EXPECT_FALSE(watchdog_must_restart("3000", 5000, 0, 3000));
}

} // namespace
} // namespace qorvex
