#pragma once

// Moving or renaming one file for a command file, as the commands always moved: never over an
// existing file, and across file systems by a copy and the removal of the original.

#include <string>

namespace qorvex::agent {

// True when origem is now destino. Fails, leaving both as they were, when destino exists or
// origem does not.
bool f_MoveArquivoComando(const std::string& origem, const std::string& destino);

} // namespace qorvex::agent
