#include "agent/sessions/ftp_run.h"

#include <stdexcept>

#include "agent/core/agent_controller.h"
#include "agent/core/ftp_connect.h"
#include "agent/core/ftp_connection_text.h"
#include "agent/core/logging/ftp_lines.h"
#include "platform/tick.h"
#include "shared/paths.h"

namespace qorvex::agent {

namespace tr = transports;

TFtpExecucao::TFtpExecucao(TAgenteTratador& controller, int indice, const std::string& v_Classe,
                           std::string texto_travamento, int time_out_monitor_freeze,
                           TConexoesFtp* conexoes)
    : v_IndTh(indice), controller_(controller), v_TextoTravamento(std::move(texto_travamento)),
      v_TimeOutMonitorFreeze(time_out_monitor_freeze), v_Conexoes(conexoes) {
    int v_Passo = 1;
    try {
        SecureFtpOmb = std::make_unique<tr::TSecureFtpOmbComp>();
        v_Passo = 2;
        p_LigaEventos();
    } catch (const std::exception& error) {
        throw std::runtime_error(v_Classe + ".Create, Passo=" + std::to_string(v_Passo) + ", " +
                                 error.what());
    }
}

void TFtpExecucao::p_LigaEventos() {
    tr::TSecureFtpOmbComp& c = *SecureFtpOmb;
    c.SetActiveMonitorFreeze(controller_.v_CfgMonGenerico()->v_CfgFtp.v_ActiveMonitorFreeze);
    c.SetTimeOutMonitorFreeze(v_TimeOutMonitorFreeze);
    // Runs on the monitor's thread just before the process ends: only the trace and the status
    // line, never the run's collected messages.
    c.OnTimeOutMonitorFreeze = [this](const tr::TThreadMonitorFreeze&, bool&) {
        v_TimeOut = true;
        std::string nada;
        controller_.p_LogFtpOnStatus(v_IndTh, FOnStatus, true, false, v_CfgTarefaEspecifica,
                                     v_TextoTravamento, true, nada, true);
    };
    c.OnFtpProgress = [this](tr::TSecureFtpOmb& sender, tr::TOperType tipo, std::int64_t total,
                             std::int64_t feito, const std::string& texto) {
        auto& comp = static_cast<tr::TSecureFtpOmbComp&>(sender);
        controller_.p_FormataProgresso(tipo, total, feito, texto, v_TempoInicioTransf, v_TempoReset,
                                       v_IndTh, FOnStatus, v_CfgTarefaEspecifica, v_MsgsLogFtp,
                                       v_ErroFtp, f_NomeArquivo(comp.FileNameTransferring()));
    };
    c.OnDisconnected = [this](tr::TSecureFtpOmb&) {
        if (!v_FtpQuit || v_Logado) {
            v_FtpQuit = true;
            v_Logado = false;
            p_Status("(Ftp Desconectado)", false, true);
        }
    };
    c.OnSecurityError = [this](tr::TSecureFtpOmb&, bool& continuar, const std::string& texto) {
        continuar = true;
        p_Status("Aviso de segurança: " + texto + "!");
    };
    c.OnSecureFtpInfo = [this](tr::TSecureFtpOmb&, tr::TOperType tipo, const std::string& texto) {
        // Errors of the component (a listed name that is no safe local name) always show.
        if (tipo == tr::otError) {
            p_Status(std::string(tr::oper_type_name(tipo)) + " info: " + texto, true);
        } else if (!f_Silencioso()) {
            p_Status(std::string(tr::oper_type_name(tipo)) + " info: " + texto);
        }
    };
}

// A connection kept for a later run must not call back into this one.
void TFtpExecucao::p_DesligaEventos() {
    tr::TSecureFtpOmbComp& c = *SecureFtpOmb;
    c.OnTimeOutMonitorFreeze = nullptr;
    c.OnFtpProgress = nullptr;
    c.OnDisconnected = nullptr;
    c.OnSecurityError = nullptr;
    c.OnSecureFtpInfo = nullptr;
}

TFtpExecucao::~TFtpExecucao() {
    try {
        // Disconnecting here lets OnDisconnected run while the other members still exist.
        // SecureFtpOmb is declared first and therefore destroyed last, after the members its
        // handlers use.
        if (SecureFtpOmb && SecureFtpOmb->Connected()) {
            v_FtpQuit = true;
            SecureFtpOmb->Disconnect();
        }
    } catch (const std::exception&) {
        // A connection that cannot even be closed is gone already.
    }
}

bool TFtpExecucao::f_Silencioso() const {
    return controller_.v_CfgMonGenerico()->v_SupMsgPrev;
}

void TFtpExecucao::p_Status(const std::string& v_Msg, bool v_Erro, bool v_Passageira) {
    TNotifyStatusFtp destino = FOnStatus;
    // Without a callback, destino stays empty; a wrapper around an empty one would look set and
    // fail when called. The wrapper passes true as the error flag whatever value it is given.
    if (v_Erro && FOnStatus) {
        destino = [on = FOnStatus](const void* sender, bool, const std::string& linha,
                                   const std::string& tarefa, bool progresso, bool passageira) {
            on(sender, true, linha, tarefa, progresso, passageira);
        };
    }
    controller_.p_LogFtpOnStatus(v_IndTh, destino, !v_Passageira, false, v_CfgTarefaEspecifica,
                                 v_Msg, false, v_MsgsLogFtp, v_Erro);
}

void TFtpExecucao::p_FalhaFtp(const std::string& v_Texto) {
    if (v_ErroFtp) {
        return;
    }
    // Set before the disconnect and the status line, so a failure raised during either of them
    // returns at the test above and the first text is the one kept.
    v_ErroFtp = true;
    const std::string texto = "FTP: " + v_Texto;
    if (v_Logado) {
        p_Desconecta();
    }
    p_Status(texto, true);
    v_EstadoFtp = estadoErro;
    v_MsgErroFtp = texto;
}

void TFtpExecucao::p_FalhaArquivo(const std::string& v_Texto) {
    // With the connection still up, v_ErroFtp and v_MsgErroFtp stay untouched, so the run does not
    // count as failed.
    if (!SecureFtpOmb->Connected()) {
        p_FalhaFtp(v_Texto);
        return;
    }
    p_Status("FTP: " + v_Texto, true);
}

bool TFtpExecucao::f_Conecta() {
    v_EstadoFtp = estadoLogando;
    controller_.p_LogFtp(v_IndTh, v_CfgTarefaEspecifica,
                         f_StrConexao(v_CfgTarefaEspecifica.v_CfgFtp), false);
    std::string v_Msg;
    v_FtpQuit = false;
    v_ConexaoIncerta = false;
    if (f_ReaproveitaConexao()) {
        p_Status("(FTP: Login OK, conexão já aberta)");
        return true;
    }
    if (!f_Ftp_Conecta(controller_, *SecureFtpOmb, v_CfgTarefaEspecifica.v_CfgFtp, v_Msg)) {
        p_FalhaFtp("Não conectou:" + v_Msg);
        return false;
    }
    p_Status("(FTP: Login OK)");
    return true;
}

bool TFtpExecucao::f_ReaproveitaConexao() {
    if (v_Conexoes == nullptr) {
        return false;
    }
    int v_Descartadas = 0;
    TConexoesFtp::TConexao conexao =
        v_Conexoes->f_Toma(v_CfgTarefaEspecifica.v_CfgFtp, v_Descartadas);
    if (v_Descartadas > 0) {
        p_Status("(Conexão mantida encerrada pelo servidor; nova conexão)", false, true);
    }
    if (!conexao) {
        return false;
    }
    if (SecureFtpOmb && SecureFtpOmb->Connected()) {
        p_Desconecta();
    }
    SecureFtpOmb = std::move(conexao);
    p_LigaEventos();
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    SecureFtpOmb->SetTransferType(c.v_TransferAscii ? tr::ftASCII : tr::ftBinary);
    return true;
}

void TFtpExecucao::p_Encerra() {
    if (v_Conexoes == nullptr || v_ErroFtp || v_ConexaoIncerta || !SecureFtpOmb->Connected()) {
        if (SecureFtpOmb->Connected()) {
            p_Desconecta();
        }
        v_Logado = false;
        return;
    }
    p_DesligaEventos();
    v_Conexoes->p_Devolve(v_CfgTarefaEspecifica.v_CfgFtp, std::move(SecureFtpOmb));
    SecureFtpOmb = std::make_unique<tr::TSecureFtpOmbComp>();
    p_LigaEventos();
    v_Logado = false;
}

void TFtpExecucao::p_Desconecta() {
    // v_Logado is still true while Disconnect runs, which is what lets OnDisconnected write its
    // line for a wanted disconnect too. An error while closing is shown as a passing line and does
    // not fail the run.
    v_FtpQuit = true;
    try {
        SecureFtpOmb->Disconnect();
    } catch (const std::exception& error) {
        p_Status("Erro ao desconectar: " + ftp_status_text(error.what()), false, true);
    }
    v_Logado = false;
}

} // namespace qorvex::agent
