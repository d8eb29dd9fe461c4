#pragma once

// The temporary remote name an FTP upload is written under before it takes its real name: a dot
// in front, so listings and the usual consumer masks ("*.DAT", "BIG*") pass it by, then the
// name, a random part and a fixed ending that tells it apart as ours. A cut upload leaves only
// such a name behind, which the next connection of the task removes.

#include <string>

namespace qorvex::agent {

inline constexpr const char* kFimEnvioTemporario = ".qvxtmp";

// "." + v_Nome + "." + eight random hex digits + ".qvxtmp".
std::string f_NomeEnvioTemporario(const std::string& v_Nome);

// Whether v_Listado is a temporary name of this form for a name that v_Prefixo followed by a
// name matching v_Mascara (the task's local mask) makes: only the leftovers of the task's own
// uploads are ever removed, never those of another task sending into the same folder.
bool f_EhEnvioTemporario(const std::string& v_Listado, const std::string& v_Prefixo,
                         const std::string& v_Mascara);

} // namespace qorvex::agent
