#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/history/history_time.h"
#include "support/scoped_env.h"

namespace qorvex {
namespace {

using history::parse_when;

constexpr std::int64_t kHour = 3'600'000;

// A zone three hours behind UTC with no clock changes, whatever the machine's zone; the C
// library reads the zone again once the old one is back.
struct ZoneReread {
    ~ZoneReread() { ::tzset(); }
};

class HistoryTime : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("TZ", "<-03>3");
        ::tzset();
    }
    ZoneReread reread; // destroyed after env has put the old zone back
    test::ScopedEnv env;
};

TEST_F(HistoryTime, ReadsTheFormsAnOperatorWrites) {
    const std::int64_t midnight_utc = 1'767'571'200'000; // 2026-01-05 00:00 UTC
    const std::int64_t local_midnight = midnight_utc + 3 * kHour;
    const std::int64_t now = local_midnight + 15 * kHour + 30 * 60'000; // 15:30 local
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        {"2026-01-05", local_midnight},
        {"05/01/2026", local_midnight},
        {"2026-01-05 14:05", local_midnight + 14 * kHour + 5 * 60'000},
        {"2026-01-05T14:05:09", local_midnight + 14 * kHour + 5 * 60'000 + 9000},
        {"05/01/2026 00:00:01", local_midnight + 1000},
        {"today", local_midnight},
        {"hoje", local_midnight},
        {"yesterday", local_midnight - 24 * kHour},
        {"now", now},
        {"90m", now - 90 * 60'000},
        {"2h", now - 2 * kHour},
        {"3d", now - 72 * kHour},
        {"2026-02-30", std::nullopt},
        {"31/04/2026", std::nullopt},
        {"2026-01-05 24:00", std::nullopt},
        {"2026-1-5", std::nullopt},
        {"3w", std::nullopt},
        {"-2h", std::nullopt},
        {"", std::nullopt},
        {"today ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_when(c.text, now), c.expected) << c.text;
    }
}

TEST_F(HistoryTime, ShowsLocalTime) {
    const std::int64_t at = 1'767'571'200'000 + 1234; // 2026-01-05 00:00:01.234 UTC
    EXPECT_EQ(history::local_time_text(at), "04/01/2026 21:00:01");
    EXPECT_EQ(history::local_time_iso(at), "2026-01-04T21:00:01.234-03:00");
}

} // namespace
} // namespace qorvex
