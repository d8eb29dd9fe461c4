/*
 * Builds the section name and the version text once, then writes two entries with f_GravaIni.
 */
#include "shared/version_in_use.h"

#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/system_info.h"

namespace qorvex {

void p_GravaVersaoEmUso(const std::string& ini_file) {
    const std::string section = f_NomeSemExtensao(f_NomeExe());
    const std::string version = f_VersaoPrograma();
    f_GravaIni(ini_file, section, "VersaoEmUso", version);
    // With the version in the key, another version writes its own entry and leaves this one alone.
    f_GravaIni(ini_file, section, "UltimoAcessoVersao_" + version,
               format_date_time(now(), kFormatoDataHora));
}

} // namespace qorvex
