#pragma once

// What the monitoring window says about the agent's service and which of its actions it offers,
// from the service's state number (shared/service_control.h) and whether the agent is alive.

#include <string>

namespace qorvex {

// "Não Instalado", "Parado", ... for 0 to 7; empty otherwise.
std::string service_state_name(int state);

// Status panel 0: "Executando" for a missing service while the agent is alive (it runs as an
// application), the service name and its state name for 0 to 7, else (the service manager out
// of reach) kNoServiceManager.
std::string service_panel_text(const std::string& service_name, int state, bool alive);

inline constexpr const char* kNoServiceManager = "Sem gerenciador de serviços";

// What to tell the operator when the service manager cannot be reached (systemd not running
// here, or not answering): in Portuguese, with the way to run the agent without it, and the
// manager's own words as the reason.
std::string no_service_manager_text(const std::string& error);

// The window title: the caption, the service watched and the data folder, so two Orbels on
// two agents can be told apart.
std::string panel_window_title(const std::string& caption, const std::string& service_name,
                               const std::string& data_folder);

// Status panel 2 after a refresh; empty for 255.
std::string service_message_text(int state, bool alive);

bool start_allowed(int state, bool alive);
bool stop_allowed(int state, bool alive);

} // namespace qorvex
