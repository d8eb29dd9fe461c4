#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tick.h"
#include "qorvwatch/service_monitor.h"
#include "shared/ini.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"
#include "support/temp_dir.h"

namespace qorvex::qorvwatch {
namespace {

using std::chrono::milliseconds;
using test::ScriptedSystemctl;

constexpr const char* kUnit = "Qorvex_Srvc.service";

struct Case {
    std::string title;
    std::function<void(ScriptedSystemctl&)> agent;
    // The run-control file's "Monitor"/"GetTickCount" from the current tick; none when it
    // returns nothing.
    std::function<std::optional<std::string>(std::uint32_t now)> tick;
    std::vector<std::string> requests;
    std::vector<std::string> reports;
};

// An active agent that obeys both requests. Rows that expect no request use it too, so a needless
// restart would go through and show up in the comparison.
void running(ScriptedSystemctl& s) {
    s.set_state(kUnit, "active");
    s.on_request("stop", kUnit, 0, "", "inactive");
    s.on_request("start", kUnit, 0, "", "active");
}

// For rows in which the run-control file is not written at all.
std::optional<std::string> no_key(std::uint32_t) {
    return std::nullopt;
}

std::optional<std::string> stale(std::uint32_t now) {
    return std::to_string(now - kWatchdogRestartLimitMs - 1000);
}

// A monitor over the scripted systemctl, its check marked, its reports collected.
struct Watch {
    Watch(const ScriptedSystemctl& systemctl, ServiceControl& control)
        : monitor(
              control, run_control, [this](const std::string& text) { reports.push_back(text); },
              stop, ServiceWaits{milliseconds(1), milliseconds(1), 3}) {
        env.set("QORVEX_SYSTEMCTL", systemctl.program());
        monitor.mark_check();
        // Monitoring for long enough that a stale tick is the agent's, not a start's.
        monitor.start_grace_at(platform::tick32() - 2 * kWatchdogRestartLimitMs);
    }

    test::ScopedEnv env;
    test::TempDir dir;
    // Needs dir, so it has to stay below it: members are initialised in the order they are
    // declared.
    std::string run_control = dir.file("RunSrvc.ini");
    StopEvent stop;
    std::vector<std::string> reports;
    // Must stay last: it is built from run_control, stop and a callback into reports, and is
    // destroyed before them.
    ServiceMonitor monitor;
};

const std::string kStart = "start --no-block -- Qorvex_Srvc.service";
const std::string kStop = "stop --no-block -- Qorvex_Srvc.service";
const std::string kStartReport = "Comandado start service \"Qorvex_Srvc\"...";
const std::string kStopReport = "Comandado stop service \"Qorvex_Srvc\"...";

TEST(ServiceMonitor, ACheckStartsAStoppedAgentAndRestartsOneWhoseTickWentStale) {
    const std::vector<Case> cases = {
        {"stopped",
         [](ScriptedSystemctl& s) {
             s.set_state(kUnit, "failed");
             s.on_request("start", kUnit, 0, "", "active");
         },
         no_key,
         {kStart},
         {kStartReport}},
        {"missing: left alone silently", [](ScriptedSystemctl&) {}, no_key, {}, {}},
        {"no service manager",
         [](ScriptedSystemctl& s) { s.fail_show(1, "Host is down"); },
         no_key,
         {},
         {}},
        {"starting", [](ScriptedSystemctl& s) { s.set_state(kUnit, "activating"); }, stale, {}, {}},
        {"paused",
         [](ScriptedSystemctl& s) { s.set_state(kUnit, "active", "loaded", "frozen"); },
         stale,
         {},
         {}},
        {"running, no tick", running, no_key, {}, {}},
        {"running, tick not a number", running, [](std::uint32_t) { return "agora"; }, {}, {}},
        {"running, tick of the agent's last signal, 9 s ago",
         running,
         [](std::uint32_t now) { return std::to_string(now - 9000); },
         {},
         {}},
        {"running, tick older than a minute",
         running,
         stale,
         {kStop, kStart},
         {kStopReport, kStartReport}},
        {"running, tick read as a signed number",
         running,
         [](std::uint32_t now) {
             return std::to_string(static_cast<std::int32_t>(now - 2 * kWatchdogRestartLimitMs));
         },
         {kStop, kStart},
         {kStopReport, kStartReport}},
    };
    for (const Case& c : cases) {
        ScriptedSystemctl systemctl;
        c.agent(systemctl);
        SystemdServiceControl control;
        Watch watch(systemctl, control);
        if (const std::optional<std::string> tick = c.tick(platform::tick32())) {
            f_GravaIni(watch.run_control, "Monitor", "GetTickCount", *tick);
        }
        watch.monitor.check();
        EXPECT_EQ(systemctl.requests(), c.requests) << c.title;
        EXPECT_EQ(watch.reports, c.reports) << c.title;
    }
}

// The hung agent's tick stays in the file until the new one signals, which takes it seconds: the
// check after a restart must not restart it again.
TEST(ServiceMonitor, AnAgentJustRestartedIsGivenTheLimitToSignal) {
    ScriptedSystemctl systemctl;
    running(systemctl);
    SystemdServiceControl control;
    Watch watch(systemctl, control);
    f_GravaIni(watch.run_control, "Monitor", "GetTickCount", *stale(platform::tick32()));
    watch.monitor.check();
    watch.monitor.check();
    EXPECT_EQ(systemctl.requests(), (std::vector<std::string>{kStop, kStart}));
}

// The systemd backend answers every systemctl failure with a state number, so a query that
// throws (out of memory, a failing process start) is made here; start and stop stay real.
class ThrowingQueries final : public ServiceControl {
public:
    ServiceStatus query(const std::string&) override {
        throw std::runtime_error("sem memória para a consulta");
    }
    // Passed on to the real control, so that a request sent in spite of the failed query would
    // reach the scripted systemctl and be seen.
    ServiceRequest start(const std::string& name) override { return real_.start(name); }
    ServiceRequest stop(const std::string& name) override { return real_.stop(name); }

private:
    SystemdServiceControl real_;
};

TEST(ServiceMonitor, AFailedStateQueryIsReportedWithItsMessageAndChangesNothing) {
    ScriptedSystemctl systemctl;
    running(systemctl);
    ThrowingQueries control;
    Watch watch(systemctl, control);
    // A stale tick: only a query that went through would restart the agent.
    f_GravaIni(watch.run_control, "Monitor", "GetTickCount", *stale(platform::tick32()));
    watch.monitor.check();
    EXPECT_EQ(watch.reports, (std::vector<std::string>{
                                 "Exceção verf.status service: sem memória para a consulta"}));
    EXPECT_TRUE(systemctl.requests().empty());
}

TEST(ServiceMonitor, TheLoopChecksEachPeriodAndEndsAtTheStopEvent) {
    // No unit is scripted, so each check finds the service missing and stops after one look. That
    // makes the number of systemctl calls equal to the number of checks.
    ScriptedSystemctl systemctl;
    test::ScopedEnv env;
    env.set("QORVEX_SYSTEMCTL", systemctl.program());
    test::TempDir dir;
    SystemdServiceControl control;
    StopEvent stop;
    ServiceMonitor monitor(control, dir.file("RunSrvc.ini"), {}, stop);
    int checks = 0;
    // The callback runs ahead of the check in each round. With checks at 0, 1 and 2 a check
    // follows; the fourth call sets the event and the loop ends without another one.
    monitor.run(milliseconds(1), [&] {
        if (checks == 3) {
            stop.signal();
        }
        ++checks;
        return true;
    });
    // Each round but the last, in which the event was set, ran one check: one look each.
    EXPECT_EQ(systemctl.calls().size(), 3U);
}

} // namespace
} // namespace qorvex::qorvwatch
