#pragma once

// Running one additional procedure of a task: a program (v_TipoExec 0) or a class (1).

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"
#include "agent/core/processing/situacao_macros.h"

namespace qorvex::agent {

// True without running anything when the procedure is off or of another type. A procedure run
// here gets no file and no item list: it runs as a generic procedure (no status-file name is
// taken back), its file macros describe a missing file and the item macros stay in the text.
// v_AltMsgAntes does not change the outcome. Never raises.
bool f_ExecutarProcAdic(const t_CfgProcAdic& v_CfgProcAdic, T_SituacaoMacros v_SituacaoMacros,
                        const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica, bool v_AltMsgAntes,
                        const t_MetodoLinhaEvento& p_LinhaEvento);

} // namespace qorvex::agent
