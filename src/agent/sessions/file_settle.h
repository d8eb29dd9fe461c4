#pragma once

// Whether a local file may be sent, and whether what was sent is still the file. On Linux nothing
// keeps a program from reading a file another one is still writing, so a file is taken only once
// no visible writer holds it open and it has not been written for the settle time; and a file
// whose size, times or inode moved while it was being sent is not reported as sent, since the far
// end may hold a copy that differs from it.

#include <optional>
#include <string>

#include "platform/file_identity.h"

namespace qorvex::agent {

// False while path is open for writing or was written less than v_Segundos ago (unless the file
// system said it was complete and it has not changed since); the file is then left for a later
// activation. True for a path that is not a readable regular file (a symbolic
// link is judged as itself, never as what it leads to), whose handling belongs to the kind.
bool f_ArquivoEstavel(const std::string& path, int v_Segundos);

// The file as it is just before its send; nullopt when it cannot be read or is not a regular
// file itself (a symbolic link, whatever it leads to). The sender opens that very file.
std::optional<platform::FileIdentity> f_IdentidadeArquivo(const std::string& path);

// True when path is no longer the file v_Antes describes: written, replaced (by a link too), or
// gone.
bool f_MudouDuranteEnvio(const std::string& path,
                         const std::optional<platform::FileIdentity>& v_Antes);

// The line that says a changed file was not counted as sent.
std::string f_LinhaAlteradoDuranteEnvio(const std::string& path);

} // namespace qorvex::agent
