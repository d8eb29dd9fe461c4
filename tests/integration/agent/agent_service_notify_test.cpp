// The agent as systemd runs it: its watchdog pings and status lines over the notification socket.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/stop_signals.h"
#include "support/notify_socket.h"
#include "support/scoped_env.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// The first signal comes 10 s after the service starts.
constexpr seconds kFirstSignal{25};

// The ping goes only to a watchdog that is on for this process; the status line always.
TEST(AgentService, PingsTheWatchdogMeantForItAndSaysWhatItDoes) {
    AgentProcess pinged;
    AgentProcess other;
    NotifySocket pinged_notices(pinged.file("notify"));
    NotifySocket other_notices(other.file("notify"));
    ASSERT_TRUE(pinged_notices.bound() && other_notices.bound());
    {
        ScopedEnv env;
        env.set("NOTIFY_SOCKET", pinged_notices.path()).set("WATCHDOG_USEC", "60000000");
        env.unset("WATCHDOG_PID");
        pinged.start({});
        // The watchdog of a process that is not this one (systemd names the main process).
        env.set("NOTIFY_SOCKET", other_notices.path()).set("WATCHDOG_PID", "1");
        other.start({});
    }
    EXPECT_EQ(pinged_notices.next(seconds(10)), "READY=1");
    EXPECT_EQ(other_notices.next(seconds(10)), "READY=1");
    // No kind is configured, so none runs.
    EXPECT_EQ(pinged_notices.next(kFirstSignal), "WATCHDOG=1\nSTATUS=Ativas: nenhuma");
    EXPECT_EQ(other_notices.next(kFirstSignal), "STATUS=Ativas: nenhuma");

    for (AgentProcess* agent : {&pinged, &other}) {
        ASSERT_EQ(platform::send_stop_signal(agent->child().pid()), 0);
        EXPECT_TRUE(agent->ended_within(seconds(20)));
    }
}

} // namespace
} // namespace qorvex::test
