/*
 * Decides whether a task works in the configured folder itself or in a sub-folder named after it,
 * the task's own choice going before the general setting.
 */
#include "agent/core/processing/task_folder.h"

#include "agent/core/agent_controller.h"
#include "shared/paths.h"

namespace qorvex::agent {

std::string f_DirUsaNomeTarefa(const std::string& v_Dir, t_UsarSubPastaTarefa v_UsarSubpastaTarefa,
                               const std::string& v_IdTarefa, bool v_UsarSubPastasTarefas) {
    // With "/dados", task "T1" and sbtDefault, the result is "/dados/T1" when the general setting
    // is on and "/dados/" when it is off.
    const bool sub_pasta = v_UsarSubpastaTarefa == sbtSim ||
                           (v_UsarSubpastaTarefa == sbtDefault && v_UsarSubPastasTarefas);
    return f_ComBarra(v_Dir) + (sub_pasta ? v_IdTarefa : std::string());
}

std::string f_DirUsaNomeTarefa(const std::string& v_Dir, t_UsarSubPastaTarefa v_UsarSubpastaTarefa,
                               const std::string& v_IdTarefa) {
    const TAgenteTratador* controller = AgenteTratador();
    const bool geral =
        controller != nullptr && controller->v_CfgMonGenerico()->v_UsarSubPastasTarefas;
    return f_DirUsaNomeTarefa(v_Dir, v_UsarSubpastaTarefa, v_IdTarefa, geral);
}

} // namespace qorvex::agent
