#pragma once

// The monitoring itself: every check period, the agent's service is started when it is stopped,
// and restarted when the run-control file's "Monitor"/"GetTickCount" says it stopped advancing
// (the unsigned 32-bit rule of shared/activity_liveness.h against the previous check's tick).

#include <chrono>
#include <cstdint>
#include <string>

#include "qorvwatch/service_commands.h"
#include "qorvwatch/stop_event.h"
#include "shared/service_control.h"

namespace qorvex::qorvwatch {

class ServiceMonitor {
public:
    // `report` receives the start and stop reports (the system log, in the programs).
    ServiceMonitor(ServiceControl& control, std::string run_control_file, Report report,
                   StopEvent& stop, ServiceWaits waits = {});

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

    ServiceControl& control_;
    std::string run_control_file_;
    Report report_;
    StopEvent& stop_;
    ServiceWaits waits_;
    std::uint32_t previous_check_ = 0;
};

} // namespace qorvex::qorvwatch
