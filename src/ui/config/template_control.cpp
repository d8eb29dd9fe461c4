/*
 * Chooses the logon for a task and opens a network session with it, trying a second time after a
 * pause when the first attempt fails. The API object passed in also displays templates, through a
 * modal dialog over its owner window.
 */
#include "ui/config/template_control.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "agent/core/quorvanel_logon.h"
#include "shared/processes.h"
#include "ui/config/template_dialog.h"

namespace qorvex::ui {
namespace {

agent::QuorvanelLogon logon_for(const agent::t_CfgTarefaEspecifica& t,
                                const agent::AgentConfig& config) {
    // A non-zero value selects the task's own logon; zero falls back to the general configuration.
    if (t.v_QualConfigQuorvanel != 0) {
        return {t.v_NomeCfgQuorvanel,    t.v_ContextoQuorvanelLogon, t.v_UsuarioQuorvanelLogon,
                t.v_SenhaQuorvanelLogon, t.v_VisualizarStatus,       t.v_VisualizarProgresso};
    }
    const auto g = config.v_CfgMonGenerico();
    // Without a general configuration the logon is left empty and the attempt is still made.
    if (!g) {
        return {};
    }
    return {g->v_NomeCfgQuorvanel,    g->v_ContextoQuorvanelLogon, g->v_UsuarioQuorvanelLogon,
            g->v_SenhaQuorvanelLogon, g->v_VisualizarStatus,       g->v_VisualizarProgresso};
}

} // namespace

TGabaritoQuorvanelApi::TGabaritoQuorvanelApi(QWidget* owner) : owner_(owner) {}

int TGabaritoQuorvanelApi::f_MostraGabarito(const std::string& gabarito,
                                            const std::string& variaveis) {
    TfrGabarito dialog(QString::fromStdString(gabarito), QString::fromStdString(variaveis), owner_);
    // Blocks until the operator closes the dialog; the result is 0 however it was closed.
    dialog.exec();
    return 0;
}

int f_AbreSessaoGabaritos(TGabaritoQuorvanelApi& api, const agent::t_CfgTarefaEspecifica& tarefa,
                          const agent::AgentConfig& config) {
    const agent::QuorvanelLogon logon = logon_for(tarefa, config);
    const std::string module =
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    // Declared outside the lambda so that both attempts work with the same object.
    agent::LastQuorvanelLogon last;
    auto attempt = [&] {
        return agent::open_quorvanel_session(
            api, logon, last, module, [](const std::string&) {},
            "Excecao em f_AbreSessaoGabaritos: ");
    };
    int code = attempt();
    if (code != 0) {
        p_Espera(2000);
        code = attempt();
    }
    return code;
}

} // namespace qorvex::ui
