#pragma once

// What the FTP runs report to the sessions: the status-line callback and the state of a run.

#include <functional>
#include <string>

namespace qorvex::agent {

// A status line of an FTP run. Sender is the object passing the line on (the controller for the
// lines it formats); v_StProgresso marks a progress line, shown by the panels and never logged;
// v_Temp marks a passing line kept out of the event log.
using TNotifyStatusFtp =
    std::function<void(const void* Sender, bool v_Erro, const std::string& v_LinhaStatus,
                       const std::string& v_IdTarefa, bool v_StProgresso, bool v_Temp)>;

enum TEstadoFtp {
    estadoInicio,
    estadoLogando,
    estadoListando,
    estadoRecebendo,
    estadoEnviando,
    estadoComando,
    estadoConcluiuFtp,
    estadoErro,
    estadoFim
};

} // namespace qorvex::agent
