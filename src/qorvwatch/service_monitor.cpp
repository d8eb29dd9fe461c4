/*
 * Keeps a watched service running: run waits one period, then calls check, which starts a stopped
 * service or restarts a running one whose tick is stale. Both paths end in start_watched_service,
 * which renews the grace period. Exceptions end inside check, so one bad round does not end the
 * loop, and the stop event cuts the waits short.
 */
#include "qorvwatch/service_monitor.h"

#include <utility>

#include "platform/tick.h"
#include "qorvwatch/watch_identity.h"
#include "shared/activity_constants.h"
#include "shared/ini.h"

namespace qorvex::qorvwatch {

ServiceMonitor::ServiceMonitor(ServiceControl& control, std::string run_control_file, Report report,
                               StopEvent& stop, ServiceWaits waits, std::uint32_t restart_limit_ms)
    : control_(control), run_control_file_(std::move(run_control_file)), report_(std::move(report)),
      stop_(stop), waits_(waits), restart_limit_ms_(restart_limit_ms),
      grace_from_(platform::tick32()) {}

void ServiceMonitor::mark_check() {
    previous_check_ = platform::tick32();
}

void ServiceMonitor::restart_watched_service() {
    // The result is not looked at: the start below is requested even when the stop failed or the
    // stop event cut the pause short.
    stop_service(control_, watched_, report_, waits_, stop_);
    stop_.wait_for(kRestartPause);
    start_watched_service();
}

void ServiceMonitor::start_watched_service() {
    start_service(control_, watched_, report_, waits_, stop_);
    // Counted from after the wait for the start, so a slow start does not use up the grace period.
    start_grace_at(platform::tick32());
}

int ServiceMonitor::watched_state() {
    try {
        return control_.query(watched_).state;
    } catch (...) {
        if (report_) {
            report_("Exceção verf.status service: " + exception_text());
        }
        return kServiceMissing;
    }
}

void ServiceMonitor::check() {
    try {
        const int state = watched_state();
        if (state == kServiceStopped) {
            start_watched_service();
        } else if (state == kServiceRunning) {
            const std::uint32_t now = platform::tick32();
            // The current tick is passed as the fallback, so a file without the key reads as
            // fresh, not as stale.
            const std::string tick = f_LerIni(run_control_file_, kRunControlMonitorSection,
                                              kRunControlTickKey, std::to_string(now));
            if (watchdog_must_restart(tick, now, grace_from_, restart_limit_ms_)) {
                restart_watched_service();
            }
        }
        // Pending, paused, missing or no service manager: nothing to do this time.
    } catch (...) {
        // A failed check is simply tried again at the next one.
    }
    mark_check();
}

void ServiceMonitor::run(std::chrono::milliseconds period,
                         const std::function<bool()>& keep_going) {
    while (!stop_.signalled() && (!keep_going || keep_going())) {
        if (!stop_.wait_for(period)) {
            check();
        }
    }
}

} // namespace qorvex::qorvwatch
