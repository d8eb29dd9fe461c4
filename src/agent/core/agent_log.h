#pragma once

// The agent's log files: lines with the date and time in front, appended to the file, to a daily
// copy under the file's folder, or both (v_FormaGeracaoLog 1, 0 or 2). Logging never fails its
// caller: a line that cannot be written goes to the system log instead.

#include <string>

#include "agent/core/config/general_types.h"

namespace qorvex::agent {

void p_Log(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog);

// The error log, and the partial error log beside it when the configuration asks for it.
void p_LogErros(const t_CfgMonGenerico& cfg, const std::string& mensagem);

} // namespace qorvex::agent
