#include "shared/service_texts.h"

#include <array>

#include "shared/service_control.h"

namespace qorvex {

std::string service_state_name(int state) {
    static const std::array<const char*, 8> names = {"Não Instalado", "Parado",  "Iniciando...",
                                                     "Parando...",    "Ativo",   "Continua...",
                                                     "Pausa...",      "Em pausa"};
    return state >= 0 && state < 8 ? names[static_cast<std::size_t>(state)] : "";
}

std::string service_panel_text(const std::string& service_name, int state, bool alive) {
    if (state == kServiceMissing && alive) {
        return "Executando";
    }
    if (state >= 0 && state < 8) {
        return service_name + " " + service_state_name(state);
    }
    // The reason goes into the panel's tooltip: it is the manager's own words, in English.
    return kNoServiceManager;
}

std::string no_service_manager_text(const std::string& error) {
    return "Não há gerenciador de serviços disponível nesta máquina" +
           (error.empty() ? std::string() : " (" + error + ")") +
           ". O agente pode rodar como aplicação: qorvex /EXEC";
}

std::string panel_window_title(const std::string& caption, const std::string& service_name,
                               const std::string& data_folder) {
    return caption + " - " + service_name + " - " + data_folder;
}

std::string service_message_text(int state, bool alive) {
    switch (state) {
    case kServiceMissing:
        return alive ? "Em Execução" : "Serviço Não instalado";
    case kServiceStopped:
        return alive ? "Em Execução (!)" : "Serviço Parado.";
    case kServiceRunning:
        return "Serviço Ativo.";
    case kServicePaused:
        return "Serviço Pausado.";
    case kServiceStartPending:
    case kServiceStopPending:
    case kServiceContinuePending:
    case kServicePausePending:
        return "Serviço Pendente...";
    default:
        return "";
    }
}

bool start_allowed(int state, bool alive) {
    return !alive && state != kServiceRunning && state != kServicePaused;
}

bool stop_allowed(int state, bool alive) {
    return alive || (state >= kServiceStartPending && state <= kServicePaused);
}

} // namespace qorvex
