#pragma once

// What the FTP download and upload runs share: the client with its events routed to the run,
// the run's state and collected messages, status lines through the controller, the rule for
// failing a run (only the first failure counts), and the connection taken from and given back to
// the activation's connections (ftp_connections.h).

#include <cstdint>
#include <memory>
#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/logging/ftp_status.h"
#include "agent/sessions/ftp_connections.h"
#include "transports/ftp/secure_ftp_omb.h"

namespace qorvex::agent {

class TAgenteTratador;

class TFtpExecucao {
public:
    // v_TextoTravamento is the line logged when the freeze monitor fires; v_TimeOutMonitorFreeze
    // its time-out (ms). A failure raises v_Classe + ".Create, Passo=" + the step + ", " + why.
    // With v_Conexoes the run logs on through a connection left there by an earlier run of the
    // same session when there is one, and p_Encerra gives its connection back.
    TFtpExecucao(TAgenteTratador& controller, int v_IndTh, const std::string& v_Classe,
                 std::string v_TextoTravamento, int v_TimeOutMonitorFreeze,
                 TConexoesFtp* v_Conexoes = nullptr);
    virtual ~TFtpExecucao();
    TFtpExecucao(const TFtpExecucao&) = delete;
    TFtpExecucao& operator=(const TFtpExecucao&) = delete;

    TNotifyStatusFtp OnStatus() const { return FOnStatus; }
    void SetOnStatus(TNotifyStatusFtp value) { FOnStatus = std::move(value); }
    TEstadoFtp EstadoFtp() const { return v_EstadoFtp; }
    // The run is done with its connection. One that served it to the end in a known state goes
    // back to the activation's connections for the next task of that session; any other is
    // closed. The run then holds an unconnected client.
    void p_Encerra();

    std::unique_ptr<transports::TSecureFtpOmbComp> SecureFtpOmb;
    TNotifyStatusFtp FOnStatus;
    int v_IndTh;
    bool v_FtpQuit = false;
    bool v_Logado = false;
    std::int64_t v_TamArquivo = 0;
    bool v_ErroFtp = false;
    std::string v_MsgErroFtp;
    bool v_TimeOut = false;
    TEstadoFtp v_EstadoFtp = estadoInicio;
    std::uint32_t v_TempoReset = 0;
    std::uint32_t v_TempoInicioTransf = 0;
    std::string v_MsgsLogFtp;
    t_CfgTarefaEspecifica v_CfgTarefaEspecifica;

protected:
    // A status line: traced, collected and shown (in the event log too unless v_Passageira); an
    // error line is also collected for the error mail and shown as an error.
    void p_Status(const std::string& v_Msg, bool v_Erro = false, bool v_Passageira = false);
    // Fails the run: the first failure only; "FTP: " before the text, a disconnect when logged in,
    // the line, estadoErro and the text kept in v_MsgErroFtp.
    void p_FalhaFtp(const std::string& v_Texto);
    // A failure of one file's own operation. While the connection still serves, the server only
    // refused that file: its error line is written and the run goes on with the next, so one
    // file the server will not give never holds back the rest of the folder. A connection that
    // is gone fails the run.
    void p_FalhaArquivo(const std::string& v_Texto);
    // Connects with the task's connection; false (the run failed) when it could not.
    bool f_Conecta();
    // A transfer failed or ended short: whatever the client believes, the server may still be
    // sending or reading on that connection, so it ends with this run.
    void p_ConexaoIncerta() { v_ConexaoIncerta = true; }
    void p_Desconecta();
    // Quiet: the general v_SupMsgPrev.
    bool f_Silencioso() const;
    TAgenteTratador& controller() const { return controller_; }

private:
    void p_LigaEventos();
    void p_DesligaEventos();
    bool f_ReaproveitaConexao();

    TAgenteTratador& controller_;
    std::string v_TextoTravamento;
    int v_TimeOutMonitorFreeze;
    TConexoesFtp* v_Conexoes;
    bool v_ConexaoIncerta = false;
};

} // namespace qorvex::agent
