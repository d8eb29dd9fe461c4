/*
 * Chooses between running as the service and carrying out command-line switches, and returns the
 * process exit code. Without arguments it expects to have been started by the service manager;
 * otherwise each argument becomes a command and runs in turn. The service and the foreground mode
 * share monitor_until_stopped and differ in how they start and in what a stop signal does.
 * Activity control is started before either path.
 */
#include "qorvwatch/watch_program.h"

#include <algorithm>
#include <chrono>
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
#include "shared/text_numbers.h"

namespace qorvex::qorvwatch {
namespace {

constexpr int kEventCategory = 999;

void log_event(const std::string& message) {
    p_LogEventoWindows(f_NomeExe(), kEventCategory, message, kDisplayName);
}

// An unset, unreadable, zero or negative value falls back to the 5000 ms of kCheckPeriod; "250"
// gives 250 ms. The null test has to come before the parse, since getenv returns null for an unset
// variable.
std::chrono::milliseconds check_period() {
    const char* text = std::getenv(kCheckPeriodVariable);
    const std::optional<std::int64_t> value =
        text != nullptr ? parse_int64(text) : std::optional<std::int64_t>();
    return value && *value > 0 ? std::chrono::milliseconds(*value) : kCheckPeriod;
}

// The service's check loop, or the foreground one: the same monitoring until the stop event.
void monitor_until_stopped(StopEvent& stop) {
    // The monitor keeps references to the control and to the stop event, so both must outlive it;
    // declaring the control first ensures its destruction comes last.
    SystemdServiceControl control;
    ServiceMonitor monitor(control, activity_settings().run_control_file, log_event, stop);
    // Without this the first check would compare with the initial 0, as if the previous check had
    // been at boot.
    monitor.mark_check();
    monitor.run(check_period(), [] { return !application_terminating(); });
}

// The service: started by the service manager, ready once the stop signal is handled; the stop
// signal ends the wait of the loop at once.
int run_service() {
    if (!platform::started_by_service_manager()) {
        log_event("StartServiceCtrlDispatcher Error!");
        return 1;
    }
    // Declared before the listener, whose callback refers to it: destruction runs in reverse, so
    // the listener is gone before the event is.
    StopEvent stop;
    const platform::StopSignalListener signals([&stop](int) { stop.signal(); });
    platform::notify_service_ready();
    monitor_until_stopped(stop);
    platform::notify_service_stopping();
    return 0;
}

int run_in_foreground() {
    StopEvent stop;
    const platform::StopSignalListener signals([&stop](int) {
        // The flag is set before the event, so a loop woken by the signal finds both of its end
        // conditions already met.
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

// "/START" and "/STOP": the own service, quietly (no reports).
int start_own_service(ServiceControl& control) {
    std::cout << "Startando service " << kServiceName << "..." << std::endl;
    StopEvent never;
    // The empty braces stand for no report function, which tell skips, and for the default waits.
    // With an event that is never set, the command may wait up to about three minutes for the
    // service.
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
        return install_service(control, kServiceName, f_NomeExe(),
                               command == WatchCommand::install_automatic, std::cout);
    case WatchCommand::remove:
        return remove_service(control, kServiceName, {}, std::cout);
    case WatchCommand::start:
        return start_own_service(control);
    case WatchCommand::stop:
        return stop_own_service(control);
    case WatchCommand::exec:
        return run_in_foreground();
    // An argument that is no command counts as success, so start-up switches mixed in with
    // commands do not spoil the exit code.
    case WatchCommand::none:
        break;
    }
    return 0;
}

} // namespace

int run_watch_program(int argc, char** argv) {
    // Skips the program name; with argc 0 the range starts at argv itself and is empty instead of
    // starting past its end.
    if (answer_standard_option({argv + std::min(argc, 1), argv + argc}, "qorvwatch", watch_usage(),
                               std::cout)) {
        return 0;
    }
    // Has to precede the commands, as the monitor takes its run-control file from the activity
    // settings.
    start_activity_control(argc, argv, kDefaultRunControlName);
    const std::vector<std::string> arguments = platform::arguments();
    if (arguments.empty()) {
        return run_service();
    }
    int exit_code = 0;
    // A failed command does not stop those after it, and a later success does not hide it: codes
    // 0, 1, 0 give 1. Of several failures the last code is returned.
    for (const std::string& argument : arguments) {
        const int code = run_command(watch_command(argument));
        if (code != 0) {
            exit_code = code;
        }
    }
    return exit_code;
}

} // namespace qorvex::qorvwatch
