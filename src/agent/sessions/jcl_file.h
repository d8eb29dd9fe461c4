#pragma once

// The job-control (JCL) file that goes to a mainframe host with each data file: made from the
// task's template by filling in the data file's name, the JCL file's own name, the installation's
// data-set prefix and the task key.

#include <string>

#include "agent/core/event_line.h"

namespace qorvex::agent {

struct t_DadosJcl {
    std::string v_Modelo;     // the template as configured (v_ModeloJcl)
    std::string v_PastaDados; // the agent's data folder, for a template without a folder part
    std::string v_ArquivoDados;
    std::string v_ArquivoJcl;
    std::string v_PrefixoArquivo; // the general configuration's v_CfgFtp.v_PrefixoArquivos
    std::string v_IdTarefa;
};

// The template's path: as configured, or in the data folder when it has no folder part.
std::string f_CaminhoModeloJcl(const std::string& v_Modelo, const std::string& v_PastaDados);

// Writes the JCL file (an old one of that name is deleted first). False, with an error line,
// when the template cannot be read or the file cannot be written.
bool f_GeraJcl(const t_DadosJcl& v_Dados, const t_MetodoLinhaEvento& p_LinhaEvento);

} // namespace qorvex::agent
