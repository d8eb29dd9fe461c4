/*
 * Turns a panel's arguments, its data folder and the settings files into one PanelSettings value.
 * A setting that has a switch takes it first, and otherwise falls back to a file's value or a
 * built-in default. The order of the steps matters, because later ones read files whose paths
 * earlier ones decide: the data folder places the run-control file, that file can name the agent
 * program, and the program's name gives the agent's own settings file. Creating the data folder is
 * left to a separate call.
 */
#include "ui/panels/panel_settings.h"

#include <optional>

#include "shared/activity_constants.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/service_names.h"
#include "shared/status_paths.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "ui/panels/autostart.h"

namespace qorvex::ui {
namespace {

// An unset member means the switch was absent or blank, which lets value_or fall through to the
// files and defaults.
struct PanelSwitches {
    std::optional<std::string> settings_file; // "/C"
    std::optional<std::string> service_name;  // "/S"
    std::optional<std::string> agent_program; // "/X"
    std::optional<std::string> status_root;   // "/F"
};

// The values keep their letter case: on Linux a file name or a unit name in upper case names
// something else.
PanelSwitches read_switches(const std::vector<std::string>& arguments) {
    PanelSwitches switches;
    for (const std::string& argument : arguments) {
        // Upper case serves only to match the switch; the value is cut from the argument as typed,
        // so "/cPainel.ini" gives "Painel.ini". A repeated switch keeps its last non-blank value.
        const std::string upper = to_upper(argument);
        if (upper.size() < 2 || upper[0] != '/') {
            continue;
        }
        const std::string value = f_TiraBrancos(argument.substr(2));
        if (value.empty()) {
            continue;
        }
        switch (upper[1]) {
        case 'C':
            switches.settings_file = value;
            break;
        case 'S':
            // "/STOP" is the monitoring window's own switch just as "/SHOW" is, never a name.
            if (upper != "/SHOW" && upper != "/STOP") {
                switches.service_name = value;
            }
            break;
        case 'X':
            switches.agent_program = value;
            break;
        case 'F':
            switches.status_root = value;
            break;
        default:
            break;
        }
    }
    return switches;
}

// Only a bare name is joined to the folder; one that already has a folder part is returned
// unchanged.
std::string in_folder(const std::string& folder, const std::string& name) {
    return f_Pasta(name).empty() ? f_ComBarra(folder) + name : name;
}

} // namespace

PanelSettings resolve_panel_settings(const std::vector<std::string>& arguments,
                                     const ActivitySettings& activity,
                                     const std::string& program_folder) {
    PanelSettings s;
    s.data_folder = f_ComBarra(activity.data_folder);
    s.program_folder = program_folder;
    const PanelSwitches switches = read_switches(arguments);

    s.settings_file = in_folder(s.data_folder, switches.settings_file.value_or(kPanelSettingsName));
    s.run_control_file = activity.run_control_file.empty()
                             ? s.data_folder + kDefaultRunControlName
                             : in_folder(s.data_folder, activity.run_control_file);

    // The fallback is an ordinary argument of value_or, so the run-control file is read even when
    // "/X" is given, and its path must be set by now.
    s.agent_program = switches.agent_program.value_or(
        f_LerIni(s.run_control_file, kRunControlRunSection, kRunControlProgramKey, kAgentProgram));
    s.agent_program = in_folder(program_folder, s.agent_program);
    s.agent_config_argument =
        f_LerIni(s.run_control_file, kRunControlRunSection, kRunControlConfigArgumentKey, "/c");

    // With the agent program "/opt/q/qorvex" this is "qorvex.ini" in the data folder. The one
    // beside the program replaces it only when it alone exists; with neither present the data
    // folder's path stays.
    s.agent_service_settings_file = s.data_folder + f_NomeSemExtensao(s.agent_program) + ".ini";
    const std::string beside_program = f_CaminhoSemExtensao(s.agent_program) + ".ini";
    if (!f_ArquivoExiste(s.agent_service_settings_file) && f_ArquivoExiste(beside_program)) {
        s.agent_service_settings_file = beside_program;
    }
    // The default is the unit the agent installs, so a panel started without settings drives
    // the agent that is really there.
    s.agent_service_name = switches.service_name.value_or(
        f_LerIni(s.run_control_file, kRunControlServiceSection, kRunControlServiceNameKey,
                 f_LerIni(s.agent_service_settings_file, kRunControlServiceSection,
                          kRunControlServiceNameKey, kAgentServiceName)));
    s.monitor_service_name = f_LerIni(s.run_control_file, kRunControlServiceSection,
                                      kRunControlMonitorServiceKey, kMonitorServiceName);

    // A root typed as a folder ("Raiz.fms/") is the same root.
    std::string root = f_SemBarra(switches.status_root.value_or(kRaizFmsAgente));
    // "/FRaiz" becomes "Raiz.fms", while a root typed with another extension keeps it.
    if (f_Extensao(root).empty()) {
        root += ".fms";
    }
    s.status_root = in_folder(s.data_folder, root);

    // Derived from the finished status root, so it has to follow the steps above.
    s.autostart_entry = autostart_entry_path(s.status_root);
    s.run_at_logon = autostart_entry_present(s.autostart_entry);
    s.show_at_start =
        to_upper(f_LerIni(s.settings_file, kSecaoPainel, kChaveMostraAoCarregar, "NAO")) == "SIM";

    // Numbering starts at 1 and stops at the first missing or empty command: with CmdConfig1 and
    // CmdConfig3 only the first is offered. Both lists grow together, so one index serves command
    // and name.
    for (int i = 1;; ++i) {
        const std::string n = std::to_string(i);
        const std::string command =
            f_LerIni(s.settings_file, kSecaoConfigs, kChaveCmdConfig + n, "");
        if (command.empty()) {
            break;
        }
        s.config_commands.push_back(command);
        s.config_names.push_back(
            f_LerIni(s.settings_file, kSecaoConfigs, kChaveNomeConfig + n, "Configuração " + n));
    }
    return s;
}

std::string create_panel_data_folder(const PanelSettings& settings) {
    return f_CriaPastas(settings.data_folder) ? std::string()
                                              : "Sem permissão para criar " + settings.data_folder;
}

} // namespace qorvex::ui
