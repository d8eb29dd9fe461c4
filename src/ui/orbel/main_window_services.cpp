// Starting and stopping the agent's service and the service monitor, and the stop request through
// the run-control file for an agent that runs as an application.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "shared/activity_constants.h"
#include "shared/ini.h"
#include "shared/processes.h"
#include "shared/service_control.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/orbel/main_window.h"

namespace qorvex::ui {
namespace {

// The pause between two state queries in p_MudaServico. Against kSettleMs it gives a service about
// five looks before an unchanged state counts as final.
constexpr int kPollMs = 1000;
// A service that stays pending longer than this is left to the next refresh: the window must
// not wait for ever on a service manager that does not answer.
constexpr int kPendingLimitMs = 120000;
// The request is handed over without waiting, so the service may show its old state for a moment
// before the pending one.
constexpr int kSettleMs = 5000;

// Waits in a nested event loop, so the window keeps repainting and timers keep firing. User input
// is held back, or a click during the wait could start a second request inside the first.
void wait_pumping(int ms) {
    QEventLoop loop;
    // The loop is also the timer's context object, so a timer left over when the loop is gone
    // cannot call into it.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

// Each call rewrites permission_text_, so that text speaks of the latest query alone, whichever
// service it was for. An exception is shown to the user and then reported as kServiceMissing,
// which callers cannot tell from a service that really is missing.
ServiceStatus TfrTratadorPainelControle::f_EstadoServico(const std::string& name) {
    permission_text_.clear();
    ServiceStatus status;
    try {
        status = services_.query(name);
    } catch (const std::exception& error) {
        p_Atencao(this, QStringLiteral("Exceção verf.status service: ") + text(error.what()));
        status.state = kServiceMissing;
    }
    if (status.access_denied) {
        permission_text_ =
            "O usuário logado (" + f_UsuarioLogado() + ") não tem permissão para esta função";
    }
    return status;
}

// A service that already runs gets a beep but counts as success. Any other state, pending and
// paused included, goes on to a start request.
int TfrTratadorPainelControle::p_IniciaServico(const std::string& name) {
    if (f_EstadoServico(name).state == kServiceRunning) {
        p_Bipe();
        return kServiceRunning;
    }
    return p_MudaServico(name, true);
}

// Sends the request only for a running service and otherwise hands back the state found. Callers
// take kServiceRunning as the sign of failure, so any other result is no proof that the service
// has stopped.
int TfrTratadorPainelControle::p_ParaServico(const std::string& name) {
    const int state = f_EstadoServico(name).state;
    return state == kServiceRunning ? p_MudaServico(name, false) : state;
}

// Sends the request, then polls until the state settles or a limit runs out, and returns the last
// state seen. It blocks its caller for at least one poll once the request is accepted.
int TfrTratadorPainelControle::p_MudaServico(const std::string& name, bool start) {
    const ServiceRequest request = start ? services_.start(name) : services_.stop(name);
    if (!request.accepted) {
        p_Bipe();
        // Asked again rather than assumed, which also refreshes permission_text_ for the caller's
        // message.
        return f_EstadoServico(name).state;
    }
    const int pending = start ? kServiceStartPending : kServiceStopPending;
    const int before = start ? kServiceStopped : kServiceRunning;
    const int wanted = start ? kServiceRunning : kServiceStopped;
    QElapsedTimer waited;
    waited.start();
    int state = before;
    // Example for a start: "stopped" after 1 s is tolerated because 5 s have not passed, "start
    // pending" after 2 s keeps the loop going, and "running" after 3 s ends it. A service still
    // stopped after 5 s ends it too, as does a state that is neither the old nor the pending one.
    do {
        wait_pumping(kPollMs);
        state = f_EstadoServico(name).state;
    } while ((state == pending || (state == before && waited.elapsed() < kSettleMs)) &&
             waited.elapsed() < kPendingLimitMs);
    if (state != wanted) {
        p_Bipe();
    }
    return state;
}

void TfrTratadorPainelControle::p_AtivaServico() {
    // Stopped before the first wait, because wait_pumping lets timers fire and a refresh could
    // otherwise run in the middle of the start.
    tmAtualizaStatus_.stop();
    const std::string& name = settings_.agent_service_name;
    QString message;
    // This is the state before the start. The monitor check further down uses it again, not the
    // result of p_IniciaServico.
    const ServiceStatus status = f_EstadoServico(name);
    switch (status.state) {
    case kServiceManagerUnavailable:
        message = text(status.error);
        break;
    case kServiceMissing:
        message = QStringLiteral("Serviço ") + text(name) + QStringLiteral(" não está instalado!");
        break;
    case kServiceStopped:
        p_Mensagem(QStringLiteral("Ativando servico ") + text(name) +
                   QStringLiteral(". Aguarde..."));
        if (p_IniciaServico(name) != kServiceRunning) {
            // Must be put together before the monitor is queried, since that query overwrites
            // permission_text_.
            message = QStringLiteral("Não conseguiu ativar ") + text(name) + QStringLiteral(". ") +
                      text(permission_text_) + u'.';
        }
        break;
    default:
        message = QStringLiteral("Serviço ") + text(name) + QStringLiteral(" não está parado!");
        break;
    }
    if (!message.isEmpty()) {
        p_Atencao(this, message);
    }
    const std::string& monitor = settings_.monitor_service_name;
    // The monitor is started even when the agent was already running or failed to start; just a
    // missing agent service or an unavailable service manager rules it out.
    if (!monitor.empty() && status.state != kServiceMissing &&
        status.state != kServiceManagerUnavailable &&
        f_EstadoServico(monitor).state == kServiceStopped) {
        p_Mensagem(QStringLiteral("Reativando servico ") + text(monitor) +
                   QStringLiteral(". Aguarde..."));
        p_IniciaServico(monitor);
    }
    // Replaces the "Aguarde" text; after a successful start the message is empty and clears the
    // panel.
    p_Mensagem(message);
    p_AtualizaTela();
}

// Takes one of two ways, each after a confirmation: stopping the services, or leaving a stop
// request for an agent that runs as an application.
void TfrTratadorPainelControle::p_DesativaServico() {
    tmAtualizaStatus_.stop();
    p_Mensagem({});
    const std::string& name = settings_.agent_service_name;
    const int state = f_EstadoServico(name).state;
    // The range takes in the pending, running and paused states. A stopped service with
    // v_AplicacaoAtiva set therefore leads to the application's way, and with it unset to the
    // service's.
    const bool service_side =
        (state >= kServiceStartPending && state <= kServicePaused) || !v_AplicacaoAtiva;
    if (service_side) {
        if (f_Confirma(this, QStringLiteral("Confirma desativação do serviço?"),
                       QStringLiteral("Atenção"))) {
            // The monitor goes first, or it would start the agent again at once.
            const std::string& monitor = settings_.monitor_service_name;
            if (!monitor.empty() && f_EstadoServico(monitor).state == kServiceRunning) {
                p_Mensagem(QStringLiteral("Desativando ") + text(monitor) +
                           QStringLiteral(". Aguarde..."));
                // A monitor that keeps running brings a warning but does not keep the agent's stop
                // from being tried.
                if (p_ParaServico(monitor) == kServiceRunning) {
                    p_Atencao(this, QStringLiteral("Não conseguiu desativar ") + text(monitor) +
                                        QStringLiteral(". Execute a parada deste serviço usando "
                                                       "o painel de serviços do Windows."));
                }
            }
            // Decided on the state read before the confirmation and the monitor's stop, not on a
            // new query.
            if (state == kServiceMissing) {
                p_Mensagem(QStringLiteral("Serviço ") + text(name) +
                           QStringLiteral(" não está instalado!"));
            } else if (state == kServiceRunning) {
                p_Mensagem(QStringLiteral("Desativando ") + text(name) +
                           QStringLiteral(". Aguarde..."));
                if (p_ParaServico(name) == kServiceRunning) {
                    p_Atencao(this, QStringLiteral("Não conseguiu desativar ") + text(name) +
                                        QStringLiteral(". ") + text(permission_text_) + u'.');
                } else {
                    p_Mensagem({});
                }
            } else {
                // Reached by stopped, paused and pending services as well as an unavailable
                // manager: no stop request is sent, the name is shown and a beep sounds.
                p_Mensagem(QStringLiteral("<<<") + text(name) + QStringLiteral(">>>"));
                p_Bipe();
            }
        }
    } else if (f_Confirma(this, QStringLiteral("Confirma encerramento do tratador?"),
                          QStringLiteral("Atenção"))) {
        p_SolicitaFinalizacao(true);
    }
    p_AtualizaTela();
}

// Only leaves the request in the file and returns without waiting for the agent to end. With false
// the service section stays untouched.
void TfrTratadorPainelControle::p_SolicitaFinalizacao(bool also_service_section) {
    if (also_service_section) {
        f_GravaIni(settings_.run_control_file, kRunControlServiceSection, kRunControlStopKey,
                   kRunControlYes);
    }
    f_GravaIni(settings_.run_control_file, kRunControlRunSection, kRunControlStopKey,
               kRunControlYes);
}

} // namespace qorvex::ui
