#pragma once

// What the monitoring window says about the agent's service and which of its actions it offers,
// from the service's state number (shared/service_control.h) and whether the agent is alive.

#include <string>

namespace qorvex::ui {

// "Não Instalado", "Parado", ... for 0 to 7; empty otherwise.
std::string service_state_name(int state);

// Status panel 0: "Executando" for a missing service while the agent is alive (it runs as an
// application), the service name and its state name for 0 to 7, else the query's error text.
std::string service_panel_text(const std::string& service_name, int state, bool alive,
                               const std::string& error);

// Status panel 2 after a refresh; empty for 255.
std::string service_message_text(int state, bool alive);

bool start_allowed(int state, bool alive);
bool stop_allowed(int state, bool alive);

} // namespace qorvex::ui
