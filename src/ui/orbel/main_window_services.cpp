// Starting and stopping the agent's service and the service monitor, and the stop request through
// the run-control file for an agent that runs as an application: the shared sequence
// (shared/service_actions.h), with the window's dialogs, beeps and status panel.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "shared/processes.h"
#include "shared/service_actions.h"
#include "shared/service_control.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/orbel/main_window.h"

namespace qorvex::ui {
namespace {

void wait_pumping(std::chrono::milliseconds ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms.count()), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

ServiceActions TfrTratadorPainelControle::f_Acoes() {
    ServiceActionSettings settings{settings_.agent_service_name, settings_.monitor_service_name,
                                   settings_.run_control_file, std::chrono::milliseconds(120000),
                                   " Inicie o painel com o mesmo /R do tratador."};
    ServiceActionHooks hooks;
    hooks.pause = wait_pumping;
    hooks.message = [this](const std::string& t) { p_Mensagem(text(t)); };
    hooks.warning = [this](const std::string& t) { p_Atencao(this, text(t)); };
    hooks.beep = [] { p_Bipe(); };
    hooks.queried = [this](const std::string& name, const ServiceStatus& status) {
        if (name == settings_.agent_service_name) {
            last_status_ = status;
            status_known_ = true;
            ++status_generation_;
        }
    };
    hooks.tick = tick_;
    return ServiceActions(services_, std::move(settings), std::move(hooks));
}

void TfrTratadorPainelControle::p_AtivaServico() {
    tmAtualizaStatus_.stop();
    acting_ = true;
    const ServiceActionOutcome outcome = f_Acoes().start();
    p_Mensagem(text(outcome.message));
    acting_ = false;
    p_AtualizaTela();
}

void TfrTratadorPainelControle::p_DesativaServico() {
    tmAtualizaStatus_.stop();
    acting_ = true;
    p_Mensagem({});
    ServiceActions actions = f_Acoes();
    const StopPlan plan = actions.plan_stop(v_AplicacaoAtiva);
    if (f_Confirma(this, text(plan.question), QString::fromUtf8(kQuestionTitle)) &&
        actions.stop(plan).done && plan.application) {
        pedido_ = {true, tick_() + kPrazoEncerramentoMs};
    }
    acting_ = false;
    p_AtualizaTela();
}

void TfrTratadorPainelControle::p_SolicitaFinalizacao(bool also_service_section) {
    if (f_Acoes().request_application_stop(also_service_section).done) {
        pedido_ = {true, tick_() + kPrazoEncerramentoMs};
    }
}

bool TfrTratadorPainelControle::f_AgenteUsaArquivoDeControle() {
    return f_Acoes().agent_uses_run_control();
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
