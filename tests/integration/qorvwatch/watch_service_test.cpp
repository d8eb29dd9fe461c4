// qorvwatch without arguments: the service, as the service manager runs it.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "shared/ini.h"
#include "support/notify_socket.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// qorvwatch started as the service manager starts it, with its notification socket.
class QorvwatchUnderServiceManager : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.define_agent_unit();
        ASSERT_TRUE(notices.bound());
        fixture.env().set("NOTIFY_SOCKET", notices.path());
    }

    WatchFixture fixture;
    NotifySocket notices{fixture.file("notify")};
};

TEST_F(QorvwatchUnderServiceManager, ReadyAndStoppedAtOnceBySigterm) {

    // A check period of a minute: only the stop signal can end the wait before it.
    fixture.start_monitor({}, 60000);
    EXPECT_EQ(notices.next(seconds(10)), "READY=1");
    ASSERT_EQ(platform::send_stop_signal(fixture.monitor().pid()), 0);
    ASSERT_TRUE(fixture.monitor().wait_for(seconds(10))) << "the service did not stop";
    EXPECT_EQ(fixture.monitor().status().code, 0);
    EXPECT_EQ(notices.next(seconds(1)), "STOPPING=1");
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

TEST_F(QorvwatchUnderServiceManager, TheServiceWatchesAsTheForegroundModeDoes) {
    fixture.start_monitor({}, 200);
    EXPECT_EQ(notices.next(seconds(10)), "READY=1");
    EXPECT_TRUE(eventually([&] { return fixture.unit_pid(kAgentUnit) != 0; }, seconds(10)));
}

// Both programs as their packaged units start them: the watchdog must read the run-control file
// the agent writes, leave it alone while it signals every 9 s, and restart it once it hangs.
TEST_F(QorvwatchUnderServiceManager, ThePackagedWatchdogRestartsAHungPackagedAgent) {
    std::vector<std::string> agent = packaged_exec_start(kAgentUnit);
    std::vector<std::string> monitor = packaged_exec_start(kMonitorUnit);
    ASSERT_EQ(agent.at(0), "/usr/bin/qorvex");
    ASSERT_EQ(monitor.at(0), "/usr/bin/qorvwatch");
    agent[0] = fixture.agent_program();
    std::string command;
    for (const std::string& word : agent) {
        command += shell_quoted(word) + " ";
    }
    fixture.define_unit(kAgentUnit, command);
    // A tick counts as stale after 12 s rather than a minute: longer than the agent's 9 s.
    fixture.env().set("QORVEX_WATCH_STALE_MS", "12000");
    fixture.start_monitor({monitor.begin() + 1, monitor.end()}, 1000);

    const std::string run_control = fixture.file("data/RunSvAGT.ini");
    const auto tick = [&] { return f_LerIni(run_control, "Monitor", "GetTickCount", ""); };
    ASSERT_TRUE(eventually([&] { return !tick().empty(); }, seconds(30)))
        << "the agent started by the watchdog wrote no tick";
    const std::string first_tick = tick();
    ASSERT_TRUE(eventually([&] { return tick() != first_tick; }, seconds(30)));
    const int healthy = fixture.unit_pid(kAgentUnit);
    ASSERT_NE(healthy, 0);
    EXPECT_EQ(fixture.starts(kAgentUnit), 1) << "a healthy agent was restarted";

    ASSERT_EQ(::kill(healthy, SIGSTOP), 0);
    EXPECT_TRUE(eventually(
        [&] {
            const int pid = fixture.unit_pid(kAgentUnit);
            return pid != 0 && pid != healthy;
        },
        seconds(60)))
        << "the hung agent was not restarted";
    EXPECT_EQ(fixture.starts(kAgentUnit), 2);
}

// The template's monitor watches its own instance of the agent's template, not the plain unit.
TEST_F(QorvwatchUnderServiceManager, TheTemplatesMonitorStartsItsOwnInstance) {
    const std::string instance = "Qorvex_Srvc@srv-qorvex-a.service";
    fixture.define_unit(instance, shell_quoted(fixture.agent_program()) + " /EXEC");
    fixture.env().set("QORVEX_WATCHED_SERVICE", "Qorvex_Srvc@srv-qorvex-a");
    fixture.start_monitor({"/RRunSvAGT.ini"}, 200);
    EXPECT_TRUE(eventually([&] { return fixture.unit_pid(instance) != 0; }, seconds(10)));
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

TEST(QorvwatchService, OutsideTheServiceManagerItEndsAtOnce) {
    WatchFixture fixture;
    fixture.define_agent_unit();
    fixture.start_monitor({}, 200);
    ASSERT_TRUE(fixture.monitor().wait_for(seconds(10)));
    EXPECT_EQ(fixture.monitor().status().code, 1);
    EXPECT_EQ(fixture.show_calls(), 0);
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

} // namespace
} // namespace qorvex::test
