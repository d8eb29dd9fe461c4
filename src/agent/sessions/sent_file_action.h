#pragma once

// What happens to a local file after the FTP server confirmed it: it stays, is moved to the
// sent-files folder, deleted, or given a new name. A file already at the target is kept under
// the target's name + "_" + weekday name and "mmddhhnnss" of now.

#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"

namespace qorvex::agent {

// v_CaminhoGeral is the general configuration's sent-files folder, used when the task's
// v_Caminho is blank. Failures are error lines about task v_IdTarefa; the file then stays.
void p_AcaoAposEnviarFtp(const std::string& v_Arquivo, const t_CfgMovAposOp& v_CfgMovAposOp,
                         const std::string& v_CaminhoGeral, const std::string& v_IdTarefa,
                         const t_MetodoLinhaEvento& p_LinhaEvento);

} // namespace qorvex::agent
