#include "shared/service_actions.h"

#include <cerrno>

#include "platform/tick.h"
#include "shared/activity_constants.h"
#include "shared/activity_liveness.h"
#include "shared/ini.h"
#include "shared/service_texts.h"
#include "shared/status_reading.h"
#include "shared/system_info.h"

namespace qorvex {
namespace {

constexpr std::chrono::milliseconds kPoll{1000};
// The request is handed over without waiting, so the service may show its old state for a moment
// before the pending one.
constexpr std::chrono::milliseconds kSettle{5000};

} // namespace

ServiceActions::ServiceActions(ServiceControl& services, ServiceActionSettings settings,
                               Pause pause)
    : services_(services), settings_(std::move(settings)), pause_(std::move(pause)) {}

ServiceStatus ServiceActions::state(const std::string& name) {
    permission_text_.clear();
    ServiceStatus status;
    try {
        status = services_.query(name);
    } catch (const std::exception& error) {
        refusal_text_ = std::string("Exceção verf.status service: ") + error.what();
        status.state = kServiceMissing;
    }
    if (status.access_denied) {
        permission_text_ =
            "O usuário logado (" + f_UsuarioLogado() + ") não tem permissão para esta função";
    }
    return status;
}

int ServiceActions::start_one(const std::string& name) {
    if (state(name).state == kServiceRunning) {
        return kServiceRunning;
    }
    return change(name, true);
}

int ServiceActions::stop_one(const std::string& name) {
    const int current = state(name).state;
    return current == kServiceRunning ? change(name, false) : current;
}

int ServiceActions::change(const std::string& name, bool start) {
    refusal_text_.clear();
    const ServiceRequest request = start ? services_.start(name) : services_.stop(name);
    if (!request.accepted) {
        refusal_text_ = request.error;
        const int now = state(name).state;
        if (request.access_denied && permission_text_.empty()) {
            permission_text_ =
                "O usuário logado (" + f_UsuarioLogado() + ") não tem permissão para esta função";
        }
        return now;
    }
    const int pending = start ? kServiceStartPending : kServiceStopPending;
    const int before = start ? kServiceStopped : kServiceRunning;
    const int wanted = start ? kServiceRunning : kServiceStopped;
    std::chrono::milliseconds waited{0};
    int current = before;
    do {
        pause_(kPoll);
        waited += kPoll;
        current = state(name).state;
    } while ((current == pending || (current == before && waited < kSettle)) &&
             waited < settings_.pending_limit);
    if (current != wanted && refusal_text_.empty()) {
        refusal_text_ = "O serviço ficou no estado \"" + service_state_name(current) + "\" após " +
                        std::to_string(waited.count() / 1000) + " s";
    }
    return current;
}

std::string ServiceActions::why() const {
    std::string text = refusal_text_;
    if (!permission_text_.empty()) {
        text += (text.empty() ? "" : ". ") + permission_text_;
    }
    return text;
}

std::string ServiceActions::stop_question(bool alive) {
    const int current = state(settings_.agent_service).state;
    const bool service_side =
        (current >= kServiceStartPending && current <= kServicePaused) || !alive;
    return service_side ? kStopServiceQuestion : kStopApplicationQuestion;
}

ServiceActionOutcome ServiceActions::start() {
    ServiceActionOutcome outcome;
    const std::string& name = settings_.agent_service;
    const ServiceStatus status = state(name);
    switch (status.state) {
    case kServiceManagerUnavailable:
        outcome.message = no_service_manager_text(status.error);
        break;
    case kServiceMissing:
        outcome.message = "Serviço " + name + " não está instalado!";
        break;
    case kServiceStopped:
        if (start_one(name) != kServiceRunning) {
            outcome.message = "Não conseguiu ativar " + name + ". " + why() + ".";
        } else {
            outcome.done = true;
        }
        break;
    default:
        outcome.message = "Serviço " + name + " não está parado!";
        break;
    }
    if (!outcome.message.empty()) {
        outcome.warnings.push_back(outcome.message);
    }
    const std::string& monitor = settings_.monitor_service;
    if (!monitor.empty() && status.state != kServiceMissing &&
        status.state != kServiceManagerUnavailable && state(monitor).state == kServiceStopped) {
        start_one(monitor);
    }
    return outcome;
}

ServiceActionOutcome ServiceActions::stop(bool alive) {
    ServiceActionOutcome outcome;
    const std::string& name = settings_.agent_service;
    const int current = state(name).state;
    if (stop_question(alive) == std::string(kStopApplicationQuestion)) {
        return request_application_stop();
    }
    // The monitor goes first, or it would start the agent again at once.
    const std::string& monitor = settings_.monitor_service;
    if (!monitor.empty() && state(monitor).state == kServiceRunning &&
        stop_one(monitor) == kServiceRunning) {
        outcome.warnings.push_back("Não conseguiu desativar " + monitor + ". " + why() +
                                   ". Execute a parada deste serviço usando o painel de "
                                   "serviços do Windows.");
    }
    if (current == kServiceMissing) {
        outcome.message = "Serviço " + name + " não está instalado!";
    } else if (current == kServiceRunning) {
        if (stop_one(name) == kServiceRunning) {
            outcome.message = "Não conseguiu desativar " + name + ". " + why() + ".";
            outcome.warnings.push_back(outcome.message);
        } else {
            outcome.done = true;
        }
    } else {
        outcome.message = "<<<" + name + ">>>";
    }
    return outcome;
}

ServiceActionOutcome ServiceActions::request_application_stop() {
    ServiceActionOutcome outcome;
    const std::string& file = settings_.run_control_file;
    // The agent signals into the file it reads its requests from: one that does not signal here
    // would never see a request written here.
    const StatusIni control = read_status_ini(file);
    if (!monitor_sees_agent_alive(
            control.document.read(kRunControlMonitorSection, kRunControlTickKey, "0"),
            platform::tick_ms())) {
        outcome.message = "O tratador não usa o arquivo de controle " + file +
                          " (não sinaliza atividade nele): o pedido de encerramento não chegaria "
                          "a ele.";
        outcome.warnings.push_back(outcome.message);
        return outcome;
    }
    for (const char* section : {kRunControlServiceSection, kRunControlRunSection}) {
        errno = 0;
        if (!f_GravaIni(file, section, kRunControlStopKey, kRunControlYes)) {
            const int error = errno;
            outcome.message =
                "Não conseguiu gravar o pedido de encerramento em " + file + " (" +
                (error != 0 ? f_MensagemErroSistema(error) : std::string("gravação recusada")) +
                "). O tratador continua em execução.";
            outcome.warnings.push_back(outcome.message);
            return outcome;
        }
    }
    outcome.done = true;
    outcome.message = "Encerramento pedido. Aguarde...";
    return outcome;
}

} // namespace qorvex
