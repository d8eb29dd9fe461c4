#pragma once

// The folder of a task: the configured folder, or its sub-folder named after the task.

#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// v_Dir with a trailing "/", plus the task key (without a trailing "/") when the choice is sbtSim,
// or sbtDefault and the general setting v_UsarSubPastasTarefas is on.
std::string f_DirUsaNomeTarefa(const std::string& v_Dir, t_UsarSubPastaTarefa v_UsarSubpastaTarefa,
                               const std::string& v_IdTarefa, bool v_UsarSubPastasTarefas);
// The same with the general setting of the process's controller (off when there is none).
std::string f_DirUsaNomeTarefa(const std::string& v_Dir, t_UsarSubPastaTarefa v_UsarSubpastaTarefa,
                               const std::string& v_IdTarefa);

} // namespace qorvex::agent
