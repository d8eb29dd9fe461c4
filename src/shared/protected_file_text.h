#pragma once

// What the operator is told when a protected settings file (see platform/file_owner.h) cannot be
// used: the kind of file, why, and which one. The same words for every such file, so a refusal
// reads alike whichever setting it stopped.

#include <string>

#include "platform/file_owner.h"

namespace qorvex {

// prefix names the kind of file and ends with a blank ("Arquivo Data Link "); empty with ok.
std::string f_ErroArquivoProtegido(const platform::ProtectedFile& file, const std::string& prefix,
                                   const std::string& path);

} // namespace qorvex
