#pragma once

// The panels' start-up settings: which panel settings file they keep their options in, where the
// agent's program is and how its configuration is opened, the names of the agent's service and of
// the service monitor, the status root they show and the configurations offered. Decided once at
// start-up from the switches "/C", "/S", "/X", "/F", the run-control file and the settings files.

#include <string>
#include <vector>

#include "shared/activity_settings.h"

namespace qorvex::ui {

// The program names of the suite's desktop side and of the agent they drive.
inline constexpr const char* kPanelProgram = "lumic";
inline constexpr const char* kMonitorProgram = "orbel";
inline constexpr const char* kAgentProgram = "qorvex";

inline constexpr const char* kPanelSettingsName = "Lumic.ini";

// The switches both panels take, as their --help lists them.
inline constexpr const char* kPanelSwitchesHelp =
    "  /Cfile              panel settings file (default Lumic.ini in the data folder)\n"
    "  /Sname              the agent's service (default Qorvex_Srvc)\n"
    "  /Xfile              the agent's program (default qorvex beside this one)\n"
    "  /Fname              status root (default Qorvex.fms in the data folder)\n"
    "  /Rfile              run-control file (default RunSrvc.ini in the data folder)\n"
    "  --help, --version   this text, or the version, and exit\n";

// Panel settings file: sections and keys.
inline constexpr const char* kSecaoPainel = "Painel";
inline constexpr const char* kChaveMostraAoCarregar = "MostraAoCarregar";
inline constexpr const char* kSecaoConfigs = "Configs";
inline constexpr const char* kChaveCmdConfig = "CmdConfig";
inline constexpr const char* kChaveNomeConfig = "NomeConfig";
inline constexpr const char* kChaveItemIndex = "ItemIndex";
inline constexpr const char* kSecaoJanelas = "Janelas";
inline constexpr const char* kChaveRolagem = "Rolagem";
inline constexpr const char* kSecaoJanelaLumic = "JanelaLumic";
inline constexpr const char* kChaveHandle = "Handle";
// "Handle" once the monitoring window has ended.
inline constexpr const char* kHandleFechado = "65535";

struct PanelSettings {
    std::string data_folder;    // ends with "/"
    std::string program_folder; // the panel's own, without a trailing "/"
    std::string settings_file;
    std::string run_control_file;
    std::string agent_program;
    std::string agent_config_argument;
    std::string agent_service_settings_file;
    std::string agent_service_name;
    std::string monitor_service_name;
    std::string status_root; // without a trailing "/"
    std::string autostart_entry;
    bool run_at_logon = false;
    bool show_at_start = false;
    std::vector<std::string> config_commands;
    std::vector<std::string> config_names;
};

// The settings for these arguments, on the data folder and run-control file the start-up module
// chose; `program_folder` is the panel's own folder (without a trailing "/"). The data folder is
// not created here.
PanelSettings resolve_panel_settings(const std::vector<std::string>& arguments,
                                     const ActivitySettings& activity,
                                     const std::string& program_folder);

// Creates the data folder; the warning to show and end with when it cannot, else empty.
std::string create_panel_data_folder(const PanelSettings& settings);

} // namespace qorvex::ui
