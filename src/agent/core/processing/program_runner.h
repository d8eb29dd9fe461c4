#pragma once

// Running an additional program and reading its status file.

#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"
#include "agent/core/processing/situacao_macros.h"

namespace qorvex::agent {

// Fills the macros into v_Comando word by word and runs it, waiting for it to end (the program is
// ended when the agent stops). A "/R:" word names the status file; without one, v_ForcaArqStatus
// gives the program "/R:" + a status file of the agent's own. The file is primed with
// v_StatusInicial before the start; afterwards its "Resultado" decides the outcome (a missing
// file counts as 0) and, unless v_Generico, its "Arquivo" replaces v_NomeArquivo. v_Antes tells
// the messages whether the transfer is still to come. Lines go to p_LinhaEvento with the task
// key; true on success. Never raises.
bool f_ExecutaPrograma(const std::string& v_Comando,
                       const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       T_SituacaoMacros v_SituacaoMacros, const std::string& v_ItensValoresApiX,
                       bool v_Antes, bool v_Generico, bool v_ForcaArqStatus, int v_StatusInicial,
                       std::string& v_NomeArquivo, const t_MetodoLinhaEvento& p_LinhaEvento);

} // namespace qorvex::agent
