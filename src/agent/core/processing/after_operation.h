#pragma once

// What happens to a handled file after an operation: nothing, a move, a deletion or a rename.

#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"

namespace qorvex::agent {

// Carries out v_CfgMovAposOp.v_Acao on the file. A move creates v_Caminho when it is missing and
// numbers the name when the folder already holds it ("rel(#1).txt"); an empty v_Caminho is a
// failure, never the root folder. Renames are f_RenomeiaArquivo's. v_msgErr starts empty and
// holds the failure message (v_MsgAux appended for moves and deletions), which also goes to
// p_LinhaEvento (when given) as an error line about task v_IdTarefa. The file stays where it was
// on failure. Never raises.
void p_TrataArquivoAposOp(const std::string& v_IdTarefa, const std::string& v_NomeArquivo,
                          const t_CfgMovAposOp& v_CfgMovAposOp, const std::string& v_MsgAux,
                          const t_MetodoLinhaEvento& p_LinhaEvento, std::string& v_msgErr);

} // namespace qorvex::agent
