#pragma once

// What the two FTP session kinds share: the activation over the tasks with the logged-on
// connections its tasks pass on to each other, being borrowed by a network session for one
// task, and the freeze monitor's time-out of their runs.

#include <string>

#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/ftp_connections.h"
#include "transports/ftp/secure_ftp_omb.h"

namespace qorvex::agent {

class TTratSessaoFtp : public TTratSessao {
public:
    TTratSessaoFtp(TAgenteTratador& controller, int v_IndTh, std::string v_IdStr);
    // Borrowed by another session for one task. When the borrower's list name is not blank, the
    // lines go through the borrower, so they land in its list file and event log under its index
    // and its piece numbering (OrdTty); a blank list name keeps this session's own. The borrower's
    // thread decides when to stop.
    TTratSessaoFtp(TTratSessao& v_Tomador, int v_IndTh, std::string v_IdStr);

    // The tasks, then every connection they left open is logged off: nothing stays connected
    // past the activation, nor past a stop, which ends the task loop.
    void p_TrataSessao() override;
    // Tasks of one server (protocol, host, port) share a lane: they keep their order and take
    // turns at the server, while other servers' tasks run beside them.
    std::string f_FilaDaTarefa(const std::string& v_IdTarefa) override;

    void p_LinhaEvento(bool v_Erro, const std::string& v_Mensagem, const std::string& v_Sistema,
                       bool v_StProgresso, bool v_Temp) override;

    // The freeze monitor's time-out of the runs (ms).
    int v_TimeOutMonitorFreeze = transports::kDefaultTimeOutMonitorFreeze;

    // The connections the activation's tasks pass on to each other.
    TConexoesFtp v_Conexoes;

private:
    TTratSessao* v_Tomador = nullptr;
};

} // namespace qorvex::agent
