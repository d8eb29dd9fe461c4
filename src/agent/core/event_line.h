#pragma once

// The event-line writer a session hands to the routines it calls, so that their lines reach the
// session's status list, its event log and, for errors, the error log and the error mail.

#include <functional>
#include <string>

namespace qorvex::agent {

// v_Sistema is the task key the line is about; v_StProgresso marks a progress line (shown by the
// panels, never logged); v_Temp keeps the line out of the event log.
using t_MetodoLinhaEvento =
    std::function<void(bool v_Erro, const std::string& v_Mensagem, const std::string& v_Sistema,
                       bool v_StProgresso, bool v_Temp)>;

} // namespace qorvex::agent
