#include "agent/core/agent_program.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/check_command.h"
#include "agent/core/config_launcher.h"
#include "agent/core/data_folder_claim.h"
#include "agent/core/help_screen.h"
#include "agent/core/history_command.h"
#include "agent/core/qorvex_app.h"
#include "agent/core/run_control_stop.h"
#include "agent/core/service_unit.h"
#include "agent/core/status_command.h"
#include "platform/instance_lock.h"
#include "platform/program_identity.h"
#include "platform/service_notify.h"
#include "platform/stop_signals.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/paths.h"
#include "shared/processes.h"
#include "shared/standard_options.h"
#include "shared/system_info.h"
#include "shared/systemd_unit.h"

namespace qorvex::agent {
namespace {

void wait_for_enter() {
    std::string line;
    std::getline(std::cin, line);
}

int show_help(const std::string& base_name) {
    for (const std::string& line : help_lines(base_name, f_VersaoPrograma())) {
        std::cout << line << "\n";
    }
    std::cout.flush();
    wait_for_enter();
    return 0;
}

// A command that could not be started: the system's reason, then a pause for the operator.
void report_start_failure(int error) {
    std::cerr << f_MensagemErroSistema(error) << "\n";
    std::cout << "Tecle ENTER para sair...\n";
    std::cout.flush();
    wait_for_enter();
}

// Returns 1 both when systemctl cannot be started and when it ends with a non-zero code, but only
// the first case prints a reason and waits for ENTER.
int drive_service(const std::string& verb) {
    int start_error = 0;
    const int code = run_systemctl({verb, kServiceUnitName}, start_error);
    if (start_error != 0) {
        report_start_failure(start_error);
        return 1;
    }
    return code == 0 ? 0 : 1;
}

// Runs this same program again with "/uninstall" as its first argument, the only position in which
// run_agent_program acts on that switch.
int remove_service() {
    const int error =
        f_ExecutaEEspera(std::vector<std::string>{f_NomeExe(), "/uninstall"}, 5, 100, false);
    if (error != 0) {
        report_start_failure(error);
        return 1;
    }
    return 0;
}

// The service: ready once the timers are armed; the stop signal runs the stop on the main loop
// and the process ends after every session thread has.
int run_service(TAgenteTratador& controller, TQorvex_App& app, EventLoop& loop) {
    app.running_as_service = true;
    app.tmStartService.set_enabled(true);
    platform::notify_service_ready();
    // Taking the final event resets it, so the flag is tested as well: a stop whose event was
    // already taken in a nested pump still ends this loop.
    while (!controller.take_final_event() && !controller.v_FinalizarAplicacao.load()) {
        loop.run_once(std::chrono::milliseconds(1000));
    }
    platform::notify_service_stopping();
    // A stop handled inside a synchronised session body could not wait for it.
    controller.p_EsperaFinalizacaoThreads();
    return 0;
}

// Must agree with the modes that pump the loop: no arguments, or an exec switch at any position. A
// stop signal is turned into a posted call, which would never run in a mode without a loop.
bool wants_event_loop(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return true;
    }
    for (const std::string& argument : arguments) {
        if (mode_switch(argument, false) == ModeSwitch::exec) {
            return true;
        }
    }
    return false;
}

} // namespace

int run_agent_program(int argc, char** argv) {
    // Before the start-up module, which may create the data folder: a check, the status and the
    // history read and change nothing, and answer their own --help.
    if (const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
        wants_check(given)) {
        return run_check_command(given, std::cout, std::cerr);
    }
    if (const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
        wants_status(given)) {
        return run_status_command(given, std::cout, std::cerr);
    }
    if (const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
        wants_history(given)) {
        return run_history_command(given, std::cout, std::cerr);
    }
    if (answer_standard_option({argv + std::min(argc, 1), argv + argc}, "qorvex", agent_usage(),
                               std::cout)) {
        return 0;
    }
    start_activity_control(argc, argv, kAgentRunControlName);
    const ActivitySettings& activity = activity_settings();
    const std::vector<std::string> arguments = platform::arguments();
    const std::string base_name = f_NomeSemExtensao(f_NomeExe());

    // Claimed before the controller clears the stop requests, which may be meant for the agent
    // already running here.
    platform::InstanceLock data_folder_lock;
    if (wants_event_loop(arguments) && !read_session_switches(arguments).v_MultiplasInstancias) {
        const std::string refused = claim_data_folder(data_folder_lock, activity.data_folder,
                                                      arguments.empty() ? "serviço" : "/EXEC");
        if (!refused.empty()) {
            std::cerr << base_name << ": " << refused << "\n";
            platform::notify_service_status(refused);
            return 1;
        }
    }

    EventLoop loop;
    loop.make_current();
    install_loop_message_pump();

    ControllerSetup setup{activity, arguments, activity.data_folder + kConfigFileName, base_name};
    TAgenteTratador controller(std::move(setup), loop);
    if (!controller.created()) {
        std::cerr << base_name << ": " << controller.startup_error() << "\n";
        return 1;
    }
    set_AgenteTratador(&controller);

    // Stop signals become a stop on the main loop in the modes that run one; elsewhere they keep
    // their default effect. The listener must exist before any other thread does.
    std::optional<platform::StopSignalListener> signals;
    if (wants_event_loop(arguments)) {
        signals.emplace([&loop, &controller](int) {
            loop.post([&controller] { controller.p_TerminaAplicacao(); });
        });
    }

    TQorvex_App app(controller, loop);

    controller.set_run_control_file(activity.run_control_given
                                        ? activity.run_control_file
                                        : activity.data_folder + kAgentRunControlName);
    clear_stop_requests(controller.run_control_file(), true, kNoInstanceSection);

    if (arguments.empty()) {
        if (!platform::started_by_service_manager()) {
            std::cerr << foreground_service_notice();
        }
        return run_service(controller, app, loop);
    }
    clear_stop_requests(controller.run_control_file(), false, activity.instance);
    switch (mode_switch(arguments.front(), true)) {
    case ModeSwitch::install:
        return install_service(f_NomeExe(), activity.data_folder);
    case ModeSwitch::uninstall:
        return uninstall_service();
    default:
        break;
    }
    int exit_code = 0;
    for (const std::string& argument : arguments) {
        int code = 0;
        switch (mode_switch(argument, false)) {
        case ModeSwitch::remove:
            code = remove_service();
            break;
        case ModeSwitch::exec:
            app.p_AtivaComoAplicacao();
            break;
        case ModeSwitch::config:
            code = run_configuration(arguments);
            break;
        case ModeSwitch::start:
            code = drive_service("start");
            break;
        case ModeSwitch::stop:
            code = drive_service("stop");
            break;
        case ModeSwitch::help:
            code = show_help(base_name);
            break;
        default:
            break;
        }
        if (code != 0) {
            exit_code = code;
        }
    }
    return exit_code;
}

} // namespace qorvex::agent
