// qorvwatch "/EXEC" watching a real agent run by the systemctl stand-in.
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kStartAgent = "start --no-block -- Qorvex_Srvc.service";
const std::string kStopAgent = "stop --no-block -- Qorvex_Srvc.service";

// A check every second in the tests that shorten the period.
constexpr int kShortCheckMs = 1000;
// A restart waits for the stop, pauses 1 s and looks at the started agent 1 s after its start.
constexpr seconds kRestartSeen{20};

void expect_monitor_stops_at_once(WatchFixture& fixture) {
    ASSERT_EQ(platform::send_stop_signal(fixture.monitor().pid()), 0);
    ASSERT_TRUE(fixture.monitor().wait_for(seconds(10))) << "the monitor did not stop";
    EXPECT_FALSE(fixture.monitor().status().signaled);
    EXPECT_EQ(fixture.monitor().status().code, 0);
}

// Writes the current tick into the run-control file every 100 ms while it lives, as the
// outside program that reports the agent's activity does.
class TickWriter {
public:
    explicit TickWriter(std::string file)
        : file_(std::move(file)), thread_([this] {
              while (!done_.load()) {
                  f_GravaIni(file_, "Monitor", "GetTickCount", std::to_string(platform::tick32()));
                  std::this_thread::sleep_for(milliseconds(100));
              }
          }) {}
    ~TickWriter() {
        done_.store(true);
        thread_.join();
    }
    TickWriter(const TickWriter&) = delete;
    TickWriter& operator=(const TickWriter&) = delete;

private:
    std::string file_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The agent's service started (as the test's own request), then the monitor with a short period;
// the agent's process id.
int start_agent_then_monitor(WatchFixture& fixture) {
    fixture.define_agent_unit();
    if (fixture.systemctl({"start", "--no-block", "--", kAgentUnit}) != 0) {
        return 0;
    }
    const int agent = fixture.unit_pid(kAgentUnit);
    fixture.start_monitor({"/EXEC"}, kShortCheckMs);
    return agent;
}

TEST(QorvwatchExec, AStoppedOrKilledAgentRunsAgainWithinOneCheck) {
    WatchFixture fixture;
    fixture.define_agent_unit();
    fixture.start_monitor({"/EXEC"}, 0); // the real period, 5 s
    ASSERT_TRUE(eventually([&] { return fixture.unit_pid(kAgentUnit) != 0; }, seconds(8)))
        << "the stopped agent was not started";
    const int first = fixture.unit_pid(kAgentUnit);

    // The agent really runs: its start-up clears the stop requests of its run-control file.
    ASSERT_TRUE(eventually(
        [&] {
            return f_LerIni(fixture.file("data/RunSvAGT.ini"), "Executar", "Finalizar", "") ==
                   "NÃO";
        },
        seconds(10)));

    ::kill(first, SIGKILL);
    ASSERT_TRUE(eventually(
        [&] {
            const int pid = fixture.unit_pid(kAgentUnit);
            return pid != 0 && pid != first;
        },
        seconds(8)))
        << "the killed agent was not started again";
    EXPECT_EQ(fixture.starts(kAgentUnit), 2);
    EXPECT_EQ(fixture.requests(), (std::vector<std::string>{kStartAgent, kStartAgent}));
    expect_monitor_stops_at_once(fixture);
}

TEST(QorvwatchExec, AMissingOrFreshTickLeavesTheRunningAgentAlone) {
    WatchFixture fixture;
    const int agent = start_agent_then_monitor(fixture);
    ASSERT_NE(agent, 0);

    // No "Monitor"/"GetTickCount" at all: several checks, no restart.
    ASSERT_TRUE(eventually([&] { return fixture.show_calls() >= 3; }, seconds(10)));
    {
        // A tick written after each check.
        TickWriter writer(fixture.run_control());
        const int shows = fixture.show_calls();
        ASSERT_TRUE(eventually([&] { return fixture.show_calls() >= shows + 3; }, seconds(10)));
    }
    EXPECT_EQ(fixture.unit_pid(kAgentUnit), agent);
    EXPECT_EQ(fixture.requests(), std::vector<std::string>{kStartAgent}); // the test's own
    expect_monitor_stops_at_once(fixture);
}

TEST(QorvwatchExec, AStaleTickRestartsTheRunningAgent) {
    WatchFixture fixture;
    // Stale after 3 s rather than a minute.
    fixture.env().set("QORVEX_WATCH_STALE_MS", "3000");
    const int agent = start_agent_then_monitor(fixture);
    ASSERT_NE(agent, 0);

    f_GravaIni(fixture.run_control(), "Monitor", "GetTickCount",
               std::to_string(platform::tick32() - 5000));
    ASSERT_TRUE(eventually(
        [&] {
            const std::vector<std::string> requests = fixture.requests();
            return requests.size() >= 2 && requests[1] == kStopAgent;
        },
        kRestartSeen));
    // From now on the activity is reported again, so one restart is all it takes.
    const TickWriter writer(fixture.run_control());
    ASSERT_TRUE(eventually(
        [&] {
            const int pid = fixture.unit_pid(kAgentUnit);
            return pid != 0 && pid != agent;
        },
        kRestartSeen))
        << "the agent was not started again";
    const int shows = fixture.show_calls();
    ASSERT_TRUE(eventually([&] { return fixture.show_calls() >= shows + 3; }, seconds(10)));
    EXPECT_EQ(fixture.requests(), (std::vector<std::string>{kStartAgent, kStopAgent, kStartAgent}));
    expect_monitor_stops_at_once(fixture);
}

TEST(QorvwatchExec, AMissingAgentServiceIsLeftAlone) {
    WatchFixture fixture;
    fixture.start_monitor({"/EXEC"}, 200);
    ASSERT_TRUE(eventually([&] { return fixture.show_calls() >= 4; }, seconds(10)));
    EXPECT_TRUE(fixture.requests().empty());
    expect_monitor_stops_at_once(fixture);
}

} // namespace
} // namespace qorvex::test
