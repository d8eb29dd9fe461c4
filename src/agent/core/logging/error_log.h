#pragma once

// The error log, and the partial error log beside it.

#include <string>

#include "agent/core/config/general_types.h"

namespace qorvex::agent {

// The partial error log: the error log's folder + "LogParcial/" + its name.
std::string partial_error_log(const std::string& v_ArqLogErros);

// Writes the message to the error log with the configured mode when v_GeraLogErros, then to the
// partial error log (only the named file) when v_GeraLogErrosParcial.
void p_LogErros(const t_CfgMonGenerico& cfg, const std::string& mensagem);

} // namespace qorvex::agent
