// Starting and stopping the agent's service and the service monitor, and the stop request through
// the run-control file for an agent that runs as an application.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cerrno>

#include "shared/activity_constants.h"
#include "shared/activity_liveness.h"
#include "shared/ini.h"
#include "shared/processes.h"
#include "shared/service_control.h"
#include "shared/service_texts.h"
#include "shared/status_reading.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/orbel/main_window.h"

namespace qorvex::ui {
namespace {

constexpr int kPollMs = 1000;
// A service that stays pending longer than this is left to the next refresh: the window must
// not wait for ever on a service manager that does not answer.
constexpr int kPendingLimitMs = 120000;
// The request is handed over without waiting, so the service may show its old state for a moment
// before the pending one.
constexpr int kSettleMs = 5000;

void wait_pumping(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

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
    if (name == settings_.agent_service_name) {
        last_status_ = status;
        status_known_ = true;
        ++status_generation_;
    }
    return status;
}

int TfrTratadorPainelControle::p_IniciaServico(const std::string& name) {
    if (f_EstadoServico(name).state == kServiceRunning) {
        p_Bipe();
        return kServiceRunning;
    }
    return p_MudaServico(name, true);
}

int TfrTratadorPainelControle::p_ParaServico(const std::string& name) {
    const int state = f_EstadoServico(name).state;
    return state == kServiceRunning ? p_MudaServico(name, false) : state;
}

int TfrTratadorPainelControle::p_MudaServico(const std::string& name, bool start) {
    refusal_text_.clear();
    const ServiceRequest request = start ? services_.start(name) : services_.stop(name);
    if (!request.accepted) {
        p_Bipe();
        refusal_text_ = request.error;
        return f_EstadoServico(name).state;
    }
    const int pending = start ? kServiceStartPending : kServiceStopPending;
    const int before = start ? kServiceStopped : kServiceRunning;
    const int wanted = start ? kServiceRunning : kServiceStopped;
    QElapsedTimer waited;
    waited.start();
    int state = before;
    do {
        wait_pumping(kPollMs);
        state = f_EstadoServico(name).state;
    } while ((state == pending || (state == before && waited.elapsed() < kSettleMs)) &&
             waited.elapsed() < kPendingLimitMs);
    if (state != wanted) {
        p_Bipe();
        if (refusal_text_.empty()) {
            refusal_text_ = "O serviço ficou no estado \"" + service_state_name(state) +
                            "\" após " + std::to_string(waited.elapsed() / 1000) + " s";
        }
    }
    return state;
}

namespace {

// Why a start or stop did not happen: the service manager's refusal or what became of the
// service, and the permission text when this user lacks the right.
QString motivo(const std::string& refusal, const std::string& permission) {
    std::string why = refusal;
    if (!permission.empty()) {
        why += (why.empty() ? "" : ". ") + permission;
    }
    return QString::fromStdString(why);
}

} // namespace

void TfrTratadorPainelControle::p_AtivaServico() {
    tmAtualizaStatus_.stop();
    acting_ = true;
    const std::string& name = settings_.agent_service_name;
    QString message;
    const ServiceStatus status = f_EstadoServico(name);
    switch (status.state) {
    case kServiceManagerUnavailable:
        message = text(no_service_manager_text(status.error));
        break;
    case kServiceMissing:
        message = QStringLiteral("Serviço ") + text(name) + QStringLiteral(" não está instalado!");
        break;
    case kServiceStopped:
        p_Mensagem(QStringLiteral("Ativando servico ") + text(name) +
                   QStringLiteral(". Aguarde..."));
        if (p_IniciaServico(name) != kServiceRunning) {
            message = QStringLiteral("Não conseguiu ativar ") + text(name) + QStringLiteral(". ") +
                      motivo(refusal_text_, permission_text_) + u'.';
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
    if (!monitor.empty() && status.state != kServiceMissing &&
        status.state != kServiceManagerUnavailable &&
        f_EstadoServico(monitor).state == kServiceStopped) {
        p_Mensagem(QStringLiteral("Reativando servico ") + text(monitor) +
                   QStringLiteral(". Aguarde..."));
        p_IniciaServico(monitor);
    }
    p_Mensagem(message);
    acting_ = false;
    p_AtualizaTela();
}

void TfrTratadorPainelControle::p_DesativaServico() {
    tmAtualizaStatus_.stop();
    acting_ = true;
    p_Mensagem({});
    const std::string& name = settings_.agent_service_name;
    const int state = f_EstadoServico(name).state;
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
                if (p_ParaServico(monitor) == kServiceRunning) {
                    p_Atencao(this, QStringLiteral("Não conseguiu desativar ") + text(monitor) +
                                        QStringLiteral(". ") +
                                        motivo(refusal_text_, permission_text_) +
                                        QStringLiteral(". Execute a parada deste serviço usando "
                                                       "o painel de serviços do Windows."));
                }
            }
            if (state == kServiceMissing) {
                p_Mensagem(QStringLiteral("Serviço ") + text(name) +
                           QStringLiteral(" não está instalado!"));
            } else if (state == kServiceRunning) {
                p_Mensagem(QStringLiteral("Desativando ") + text(name) +
                           QStringLiteral(". Aguarde..."));
                if (p_ParaServico(name) == kServiceRunning) {
                    p_Atencao(this, QStringLiteral("Não conseguiu desativar ") + text(name) +
                                        QStringLiteral(". ") +
                                        motivo(refusal_text_, permission_text_) + u'.');
                } else {
                    p_Mensagem({});
                }
            } else {
                p_Mensagem(QStringLiteral("<<<") + text(name) + QStringLiteral(">>>"));
                p_Bipe();
            }
        }
    } else if (f_Confirma(this, QStringLiteral("Confirma encerramento do tratador?"),
                          QStringLiteral("Atenção"))) {
        p_SolicitaFinalizacao(true);
    }
    acting_ = false;
    p_AtualizaTela();
}

void TfrTratadorPainelControle::p_SolicitaFinalizacao(bool also_service_section) {
    const std::string& file = settings_.run_control_file;
    // The agent signals into the file it reads its requests from: one that does not signal here
    // would never see a request written here.
    if (!f_AgenteUsaArquivoDeControle()) {
        p_Atencao(this, QStringLiteral("O tratador não usa o arquivo de controle ") + text(file) +
                            QStringLiteral(" (não sinaliza atividade nele): o pedido de "
                                           "encerramento não chegaria a ele. Inicie o painel com "
                                           "o mesmo /R do tratador."));
        return;
    }
    bool written = true;
    int error = 0;
    for (const char* section : {kRunControlServiceSection, kRunControlRunSection}) {
        if (section == kRunControlServiceSection && !also_service_section) {
            continue;
        }
        errno = 0;
        if (!f_GravaIni(file, section, kRunControlStopKey, kRunControlYes)) {
            written = false;
            error = errno;
        }
    }
    if (!written) {
        p_Atencao(this, QStringLiteral("Não conseguiu gravar o pedido de encerramento em ") +
                            text(file) + QStringLiteral(" (") +
                            text(error != 0 ? f_MensagemErroSistema(error)
                                            : std::string("gravação recusada")) +
                            QStringLiteral("). O tratador continua em execução."));
        return;
    }
    pedido_ = {true, tick_() + kPrazoEncerramentoMs};
    p_Mensagem(QStringLiteral("Encerramento pedido. Aguarde..."));
}

bool TfrTratadorPainelControle::f_AgenteUsaArquivoDeControle() const {
    const StatusIni control = read_status_ini(settings_.run_control_file);
    return monitor_sees_agent_alive(
        control.document.read(kRunControlMonitorSection, kRunControlTickKey, "0"), tick_());
}

void TfrTratadorPainelControle::p_AcompanhaPedido(bool alive) {
    if (!pedido_.pendente || acting_) {
        return;
    }
    if (!alive) {
        pedido_.pendente = false;
        p_Mensagem(QStringLiteral("Tratador encerrado."));
        return;
    }
    if (tick_() < pedido_.prazo) {
        p_Mensagem(QStringLiteral("Encerramento pedido. Aguarde..."));
        return;
    }
    pedido_.pendente = false;
    p_Atencao(this,
              QStringLiteral("O tratador continua ativo ") +
                  QString::number(kPrazoEncerramentoMs / 1000) +
                  QStringLiteral(" s após o pedido de encerramento gravado em ") +
                  text(settings_.run_control_file) +
                  (f_AgenteUsaArquivoDeControle()
                       ? QStringLiteral(". Confira o registro de erros do tratador.")
                       : QStringLiteral(": ele não usa este arquivo de controle. Inicie o painel "
                                        "com o mesmo /R do tratador.")));
}

} // namespace qorvex::ui
