#pragma once

// The monitoring itself: every check period, the agent's service is started when it is stopped,
// and restarted when the run-control file's "Monitor"/"GetTickCount" says it stopped advancing
// (the unsigned 32-bit rule of shared/activity_liveness.h: older than the limit, and the agent
// given at least the limit since the monitor started or last started it).

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "qorvwatch/service_commands.h"
#include "qorvwatch/stop_event.h"
#include "qorvwatch/watch_identity.h"
#include "shared/activity_liveness.h"
#include "shared/service_control.h"

namespace qorvex::qorvwatch {

class ServiceMonitor {
public:
    // `report` receives the start and stop reports (the system log, in the programs).
    ServiceMonitor(ServiceControl& control, std::string run_control_file, Report report,
                   StopEvent& stop, ServiceWaits waits = {},
                   std::uint32_t restart_limit_ms = kWatchdogRestartLimitMs);

    // The tick from which the agent is given the limit to write a fresh tick: the monitor's
    // construction, and each start it makes.
    void start_grace_at(std::uint32_t tick) { grace_from_ = tick; }
    // The service watched, "Qorvex_Srvc" unless this names another (an instance of the template).
    void watch_service(std::string name) { watched_ = std::move(name); }

    // The previous-check tick := now; done before the first check.
    void mark_check();
    std::uint32_t previous_check() const { return previous_check_; }

    // One check; nothing inside it escapes. Marks the check at the end.
    void check();

    // Until the stop event is set or `keep_going` (may be empty) says no: waits `period`
    // on the stop event and checks each time the wait runs out.
    void run(std::chrono::milliseconds period, const std::function<bool()>& keep_going = {});

private:
    // The watched service's state; a failed query is reported and reads as a missing service,
    // which the check leaves alone.
    int watched_state();
    void restart_watched_service();
    void start_watched_service();

    ServiceControl& control_;
    std::string run_control_file_;
    std::string watched_ = kWatchedServiceName;
    Report report_;
    StopEvent& stop_;
    ServiceWaits waits_;
    std::uint32_t restart_limit_ms_;
    std::uint32_t previous_check_ = 0;
    std::uint32_t grace_from_ = 0;
};

} // namespace qorvex::qorvwatch
