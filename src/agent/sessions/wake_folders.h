#pragma once

// The folders where a complete file is work for a sending kind at once: a task's sending folder
// and its partial-files folder (network uploads), its FTP sending folder (FTP uploads), and the
// loose upload requests' folder under the data folder.

#include <string>
#include <vector>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

struct PastaDespertar {
    std::string pasta;   // with its trailing slash
    std::string mascara; // the names that are work for the kind
    int v_IndTh = 0;
    // A folder that the programs using it make when they need it (the loose requests' folder):
    // while it is missing there is nothing to watch and nothing to tell.
    bool v_PodeFaltar = false;
};

std::vector<PastaDespertar> f_PastasDespertar(const std::string& v_IdTarefa,
                                              const t_CfgTarefaEspecifica& c);
// The folders that belong to no task.
std::vector<PastaDespertar> f_PastasDespertarGerais(const std::string& data_folder);

} // namespace qorvex::agent
