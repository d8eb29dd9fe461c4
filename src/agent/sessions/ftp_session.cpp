#include "agent/sessions/ftp_session.h"

#include "agent/core/agent_controller.h"
#include "shared/text.h"
#include "shared/text_case.h"

namespace qorvex::agent {

TTratSessaoFtp::TTratSessaoFtp(TAgenteTratador& controller, int indice, std::string id)
    : TTratSessao(controller, indice, std::move(id)) {}

TTratSessaoFtp::TTratSessaoFtp(TTratSessao& v_TomadorSessao, int indice, std::string id)
    : TTratSessao(v_TomadorSessao.controller(), indice, std::move(id)) {
    // With a blank list name v_Tomador stays null, and index, list and timer remain this session's
    // own.
    if (!f_TiraBrancos(v_TomadorSessao.v_NomeArqLst).empty()) {
        v_Tomador = &v_TomadorSessao;
        v_NomeArqLst = v_TomadorSessao.v_NomeArqLst;
        v_IndTh = v_TomadorSessao.v_IndTh;
        // The borrower publishes the lines; this object never numbers pieces of its own.
        tmAtualizaLumic->SetEnabled(false);
    }
    // Taken over in both cases, so a stop asked of the borrower's thread reaches this session as
    // well.
    v_MyThreadTratSessao = v_TomadorSessao.v_MyThreadTratSessao;
}

void TTratSessaoFtp::p_TrataSessao() {
    p_TrataTarefas();
    v_Conexoes.p_Esvazia();
}

std::string TTratSessaoFtp::f_FilaDaTarefa(const std::string& v_IdTarefa) {
    t_CfgTarefaEspecifica tarefa;
    // A task that cannot be read says so when it runs, in a lane of its own.
    if (!controller().config().p_CarregaConfiguracaoEspecifica(v_IdTarefa, tarefa).empty()) {
        return {};
    }
    const T_CfgFtp& c = tarefa.v_CfgFtp;
    return std::to_string(c.v_Protocolo) + "|" + to_lower(f_TiraBrancos(c.v_ServidorFTP)) + "|" +
           std::to_string(c.v_FtpPort);
}

void TTratSessaoFtp::p_LinhaEvento(bool v_Erro, const std::string& v_Mensagem,
                                   const std::string& v_Sistema, bool v_StProgresso, bool v_Temp) {
    if (v_Tomador != nullptr) {
        v_Tomador->p_LinhaEvento(v_Erro, v_Mensagem, v_Sistema, v_StProgresso, v_Temp);
    } else {
        TTratSessao::p_LinhaEvento(v_Erro, v_Mensagem, v_Sistema, v_StProgresso, v_Temp);
    }
}

} // namespace qorvex::agent
