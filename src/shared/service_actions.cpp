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

std::string no_permission_text() {
    return "O usuário logado (" + f_UsuarioLogado() + ") não tem permissão para esta função";
}

} // namespace

ServiceActions::ServiceActions(ServiceControl& services, ServiceActionSettings settings,
                               ServiceActionHooks hooks)
    : services_(services), settings_(std::move(settings)), hooks_(std::move(hooks)) {
    if (!hooks_.tick) {
        hooks_.tick = [] { return platform::tick_ms(); };
    }
}

void ServiceActions::say(const std::string& text) {
    if (hooks_.message) {
        hooks_.message(text);
    }
}

void ServiceActions::warn(ServiceActionOutcome& outcome, const std::string& text) {
    outcome.warnings.push_back(text);
    if (hooks_.warning) {
        hooks_.warning(text);
    }
}

void ServiceActions::beep() {
    if (hooks_.beep) {
        hooks_.beep();
    }
}

ServiceStatus ServiceActions::state(const std::string& name) {
    permission_text_.clear();
    ServiceStatus status;
    try {
        status = services_.query(name);
    } catch (const std::exception& error) {
        if (hooks_.warning) {
            hooks_.warning(std::string("Exceção verf.status service: ") + error.what());
        }
        status.state = kServiceMissing;
    }
    if (status.access_denied) {
        permission_text_ = no_permission_text();
    }
    if (hooks_.queried) {
        hooks_.queried(name, status);
    }
    return status;
}

int ServiceActions::start_one(const std::string& name) {
    if (state(name).state == kServiceRunning) {
        beep();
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
        beep();
        refusal_text_ = request.error;
        const int now = state(name).state;
        if (request.access_denied && permission_text_.empty()) {
            permission_text_ = no_permission_text();
        }
        return now;
    }
    const int pending = start ? kServiceStartPending : kServiceStopPending;
    const int before = start ? kServiceStopped : kServiceRunning;
    const int wanted = start ? kServiceRunning : kServiceStopped;
    std::chrono::milliseconds waited{0};
    int current = before;
    do {
        hooks_.pause(kPoll);
        waited += kPoll;
        current = state(name).state;
    } while ((current == pending || (current == before && waited < kSettle)) &&
             waited < settings_.pending_limit);
    if (current != wanted) {
        beep();
        if (refusal_text_.empty()) {
            refusal_text_ = "O serviço ficou no estado \"" + service_state_name(current) +
                            "\" após " + std::to_string(waited.count() / 1000) + " s";
        }
    }
    return current;
}

// Why a start or stop did not happen: the service manager's refusal or what became of the
// service, and the permission text when this user lacks the right.
std::string ServiceActions::why() const {
    std::string text = refusal_text_;
    if (!permission_text_.empty()) {
        text += (text.empty() ? "" : ". ") + permission_text_;
    }
    return text;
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
        say("Ativando servico " + name + ". Aguarde...");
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
        warn(outcome, outcome.message);
    }
    const std::string& monitor = settings_.monitor_service;
    if (!monitor.empty() && status.state != kServiceMissing &&
        status.state != kServiceManagerUnavailable && state(monitor).state == kServiceStopped) {
        say("Reativando servico " + monitor + ". Aguarde...");
        start_one(monitor);
    }
    return outcome;
}

StopPlan ServiceActions::plan_stop(bool alive) {
    StopPlan plan;
    plan.state = state(settings_.agent_service).state;
    const bool service_side =
        (plan.state >= kServiceStartPending && plan.state <= kServicePaused) || !alive;
    plan.application = !service_side;
    plan.question = service_side ? kStopServiceQuestion : kStopApplicationQuestion;
    return plan;
}

ServiceActionOutcome ServiceActions::stop(const StopPlan& plan) {
    if (plan.application) {
        return request_application_stop(true);
    }
    ServiceActionOutcome outcome;
    const std::string& name = settings_.agent_service;
    // The monitor goes first, or it would start the agent again at once.
    const std::string& monitor = settings_.monitor_service;
    if (!monitor.empty() && state(monitor).state == kServiceRunning) {
        say("Desativando " + monitor + ". Aguarde...");
        if (stop_one(monitor) == kServiceRunning) {
            warn(outcome, "Não conseguiu desativar " + monitor + ". " + why() +
                              ". Execute a parada deste serviço usando o painel de serviços do "
                              "Windows.");
        }
    }
    if (plan.state == kServiceMissing) {
        outcome.message = "Serviço " + name + " não está instalado!";
        say(outcome.message);
    } else if (plan.state == kServiceRunning) {
        say("Desativando " + name + ". Aguarde...");
        if (stop_one(name) == kServiceRunning) {
            outcome.message = "Não conseguiu desativar " + name + ". " + why() + ".";
            warn(outcome, outcome.message);
        } else {
            outcome.done = true;
            say({});
        }
    } else {
        outcome.message = "<<<" + name + ">>>";
        say(outcome.message);
        beep();
    }
    return outcome;
}

bool ServiceActions::agent_uses_run_control() const {
    const StatusIni control = read_status_ini(settings_.run_control_file);
    return monitor_sees_agent_alive(
        control.document.read(kRunControlMonitorSection, kRunControlTickKey, "0"), hooks_.tick());
}

ServiceActionOutcome ServiceActions::request_application_stop(bool also_service_section) {
    ServiceActionOutcome outcome;
    const std::string& file = settings_.run_control_file;
    // The agent signals into the file it reads its requests from: one that does not signal here
    // would never see a request written here.
    if (!agent_uses_run_control()) {
        outcome.message = "O tratador não usa o arquivo de controle " + file +
                          " (não sinaliza atividade nele): o pedido de encerramento não chegaria "
                          "a ele." +
                          settings_.run_control_hint;
        warn(outcome, outcome.message);
        return outcome;
    }
    for (const char* section : {kRunControlServiceSection, kRunControlRunSection}) {
        if (section == kRunControlServiceSection && !also_service_section) {
            continue;
        }
        errno = 0;
        if (!f_GravaIni(file, section, kRunControlStopKey, kRunControlYes)) {
            const int error = errno;
            outcome.message =
                "Não conseguiu gravar o pedido de encerramento em " + file + " (" +
                (error != 0 ? f_MensagemErroSistema(error) : std::string("gravação recusada")) +
                "). O tratador continua em execução.";
            warn(outcome, outcome.message);
            return outcome;
        }
    }
    outcome.done = true;
    say("Encerramento pedido. Aguarde...");
    return outcome;
}

} // namespace qorvex
