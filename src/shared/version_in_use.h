#pragma once

#include <string>

namespace qorvex {

// Notes in `ini_file` which version of the running program is in use and when it last started:
// in the section named after the program file without extension, "VersaoEmUso" = the version
// and "UltimoAcessoVersao_" + version = now as "dd/mm/yyyy hh:nn:ss". Write failures are counted
// by f_GravaIni and otherwise ignored.
void p_GravaVersaoEmUso(const std::string& ini_file);

} // namespace qorvex
