#pragma once

// The register of FTP servers the tasks used: data folder + "VerCapFtp.ini", one section per task
// with its last connection.

#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// Records the task's connection and the operation ("Upload" or "Download") with the time of now.
// False when the file could not be written.
bool write_ftp_register(const std::string& arquivo, const t_CfgTarefaEspecifica& tarefa,
                        const std::string& v_Operacao);

} // namespace qorvex::agent
