/*
 * Turns the command line into one of two modes: the monitoring service, or a series of commands
 * run in argument order. run_watch_program answers the standard options first, then starts
 * activity control, whose settings both the monitor and the install command read later. Service
 * and foreground modes share monitor_until_stopped and differ in how they are entered and in what
 * their stop handler does. Each path hands back an int that becomes the exit code, 0 for success.
 */
#include "qorvwatch/watch_program.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/program_identity.h"
#include "platform/service_notify.h"
#include "platform/stop_signals.h"
#include "qorvwatch/service_commands.h"
#include "qorvwatch/service_install.h"
#include "qorvwatch/service_monitor.h"
#include "qorvwatch/watch_command_line.h"
#include "qorvwatch/watch_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/app_terminating.h"
#include "shared/event_log.h"
#include "shared/paths.h"
#include "shared/service_control.h"
#include "shared/standard_options.h"
#include "shared/system_info.h"
#include "shared/systemd_unit.h"
#include "shared/text_numbers.h"

namespace qorvex::qorvwatch {
namespace {

constexpr int kEventCategory = 999;

// Handed to ServiceMonitor as its reporting function, so the monitor's messages and this file's
// own carry the same category and display name.
void log_event(const std::string& message) {
    p_LogEventoWindows(f_NomeExe(), kEventCategory, message, kDisplayName);
}

// A positive number of milliseconds from the variable, else the fallback.
std::int64_t positive_ms(const char* variable, std::int64_t fallback) {
    const char* text = std::getenv(variable);
    const std::optional<std::int64_t> value =
        text != nullptr ? parse_int64(text) : std::optional<std::int64_t>();
    // The upper bound keeps the later cast to uint32_t in monitor_until_stopped from wrapping. A
    // value of 250 is used as it is; 0, -5, 4294967296 or an unset variable give the fallback.
    return value && *value > 0 && *value <= UINT32_MAX ? *value : fallback;
}

std::chrono::milliseconds check_period() {
    return std::chrono::milliseconds(positive_ms(kCheckPeriodVariable, kCheckPeriod.count()));
}

// The service's check loop, or the foreground one: the same monitoring until the stop event.
void monitor_until_stopped(StopEvent& stop) {
    SystemdServiceControl control;
    ServiceMonitor monitor(
        control, activity_settings().run_control_file, log_event, stop, {},
        static_cast<std::uint32_t>(positive_ms(kRestartLimitVariable, kWatchdogRestartLimitMs)));
    // A name that fails valid_unit_name is passed over without a report, and the monitor keeps the
    // service it already had.
    if (const char* watched = std::getenv(kWatchedServiceVariable);
        watched != nullptr && valid_unit_name(watched)) {
        monitor.watch_service(watched);
    }
    monitor.mark_check();
    monitor.run(check_period(), [] { return !application_terminating(); });
}

// The service: started by the service manager, ready once the stop signal is handled; the stop
// signal ends the wait of the loop at once.
int run_service() {
    // A plain start from a terminal without arguments ends here with exit code 1, before any
    // signal handling is set up.
    if (!platform::started_by_service_manager()) {
        log_event("StartServiceCtrlDispatcher Error!");
        return 1;
    }
    StopEvent stop;
    // The callback holds a reference to stop, so stop is declared first and therefore destroyed
    // after the listener.
    const platform::StopSignalListener signals([&stop](int) { stop.signal(); });
    platform::notify_service_ready();
    monitor_until_stopped(stop);
    platform::notify_service_stopping();
    return 0;
}

int run_in_foreground() {
    StopEvent stop;
    const platform::StopSignalListener signals([&stop](int) {
        // Set before the event, so that when the signal wakes the loop its continue condition
        // already answers false.
        set_application_terminating(true);
        stop.signal();
    });
    monitor_until_stopped(stop);
    return 0;
}

void print_syntax() {
    for (const std::string& line :
         syntax_lines(f_NomeSemExtensao(f_NomeExe()), f_VersaoPrograma())) {
        std::cout << line << "\n";
    }
    std::cout.flush();
}

// The run-control file the installed service is to read: the one "/R" named, else the agent's
// own, so that the watchdog sees the tick the agent writes.
std::string watched_run_control_file() {
    const ActivitySettings& activity = activity_settings();
    return activity.run_control_given ? activity.run_control_file
                                      : activity.data_folder + kAgentRunControlName;
}

// "/START" and "/STOP": the own service, quietly (no reports).
int start_own_service(ServiceControl& control) {
    // std::endl flushes, so the line is visible while start_service is still waiting.
    std::cout << "Startando service " << kServiceName << "..." << std::endl;
    // Nothing in this function signals the event, so no stop request from here cuts the wait
    // short.
    StopEvent never;
    return start_service(control, kServiceName, {}, {}, never) ? 0 : 1;
}

int stop_own_service(ServiceControl& control) {
    std::cout << "Parando service " << kServiceName << "..." << std::endl;
    StopEvent never;
    return stop_service(control, kServiceName, {}, {}, never) ? 0 : 1;
}

int run_command(WatchCommand command) {
    SystemdServiceControl control;
    switch (command) {
    case WatchCommand::help:
        print_syntax();
        return 0;
    case WatchCommand::install_automatic:
    case WatchCommand::install_on_demand:
        // Both install commands take this path; only the automatic flag differs.
        return install_service(control, kServiceName, f_NomeExe(), watched_run_control_file(),
                               command == WatchCommand::install_automatic, std::cout);
    case WatchCommand::remove:
        return remove_service(control, kServiceName, {}, std::cout);
    case WatchCommand::start:
        return start_own_service(control);
    case WatchCommand::stop:
        return stop_own_service(control);
    case WatchCommand::exec:
        return run_in_foreground();
    // Reached when a start-up switch stands beside a real command, as in "/R" with "/START"; it
    // counts as success.
    case WatchCommand::none:
        break;
    }
    return 0;
}

// Only start-up switches ("/R", "/A"...) among the arguments: the service, as with none.
bool runs_as_service(const std::vector<std::string>& arguments) {
    // all_of is true for an empty list, which covers the start without arguments. An unknown word
    // on its own also maps to none and so leads to the service.
    return std::all_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return watch_command(argument) == WatchCommand::none;
    });
}

} // namespace

int run_watch_program(int argc, char** argv) {
    // The min keeps the range valid when argc is 0: it is then empty, while argc 3 gives the two
    // arguments after the program name.
    if (answer_standard_option({argv + std::min(argc, 1), argv + argc}, "qorvwatch", watch_usage(),
                               std::cout)) {
        return 0;
    }
    start_activity_control(argc, argv, kDefaultRunControlName);
    const std::vector<std::string> arguments = platform::arguments();
    if (runs_as_service(arguments)) {
        return run_service();
    }
    int exit_code = 0;
    for (const std::string& argument : arguments) {
        const int code = run_command(watch_command(argument));
        // A failure does not stop the commands after it, and a later success does not clear it:
        // codes 1, 0 end as 1. With several failures the last one's code is returned.
        if (code != 0) {
            exit_code = code;
        }
    }
    return exit_code;
}

} // namespace qorvex::qorvwatch
