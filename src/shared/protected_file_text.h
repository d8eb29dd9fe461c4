#pragma once

// What the operator is told when a protected settings file (see platform/file_owner.h) cannot be
// used: the kind of file, why, and which one. The same words for every such file, so a refusal
// reads alike whichever setting it stopped.

#include <string>
#include <string_view>

#include "platform/file_owner.h"

namespace qorvex {

// prefix names the kind of file and ends with a blank ("Arquivo Data Link "); empty with ok.
std::string f_ErroArquivoProtegido(const platform::ProtectedFile& file, const std::string& prefix,
                                   const std::string& path);

// The rule for a file whose content decides what the agent runs or where it writes (see
// platform::check_protected_path): empty when the file and its folder pass, or when the file is
// missing from a folder that passes; otherwise the refusal, in the words above.
std::string f_ErroArquivoConfiavel(const std::string& path, const std::string& prefix);

// The same for a program about to be started, found as the start would find it (a name without
// "/" on PATH, so /usr/bin/x is root's and passes). A program that cannot be found gives empty:
// its start fails and says so.
std::string f_ErroProgramaConfiavel(const std::string& program);
// The program of a command line, split as its start splits it.
std::string f_ErroLinhaDeComandoConfiavel(std::string_view line);

} // namespace qorvex
