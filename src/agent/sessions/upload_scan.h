#pragma once

// The folder scans of the network uploads: which files a mask names in a folder, and the
// companion-file rules that hold a file back until another one is (or is no longer) beside it.

#include <optional>
#include <string>
#include <vector>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// The names of the regular files of folder that match the file mask, in name order; nullopt
// when the folder cannot be read. Symbolic links (whatever they lead to), pipes, sockets and
// devices that match are never among them: with v_Recusados, their names go there, for the
// caller to report. Folders are left out silently.
std::optional<std::vector<std::string>>
f_ArquivosDaPasta(const std::string& pasta, const std::string& mascara,
                  std::vector<std::string>* v_Recusados = nullptr);

// Whether folder holds an entry of that name, letter case ignored.
bool f_PastaContem(const std::string& pasta, const std::string& nome);

// Empty when the file may be sent now; otherwise the line that says why it waits. Extensions are
// compared without the dot and without regard to case.
std::string f_MotivoParaNaoEnviar(const std::string& pasta, const std::string& nome,
                                  const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

} // namespace qorvex::agent
