#pragma once

// Names of the FTP sessions: names wrapped in their delimiters, the numbered local name of a
// received file, and the new remote name of a received file by the server action of its task.

#include <string>

#include "agent/core/config/task_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// The name between two delimiters: 0 none, 1 a single quote, 2 a double quote.
std::string f_Delimitado(int v_Delim, const std::string& v_Nome);

// folder + delimiter + listed name less its extension + "(" n ")." + extension + delimiter.
std::string f_NomeLocalNumerado(const std::string& v_Pasta, int v_Delim,
                                const std::string& v_NomeListado, int n);

// What the server action after a download does to the remote file.
struct t_AcaoServidor {
    bool v_Renomear = false;
    bool v_Excluir = false;
    std::string v_NovoNome; // when renaming
    std::string v_Texto;    // the line's text, empty for auNada
};

// The server action of v_CfgMovAposOp for the remote name, with the time of now for auSequenciar.
t_AcaoServidor f_AcaoAposReceber(const t_CfgMovAposOp& v_CfgMovAposOp, const std::string& v_Remoto,
                                 TDateTime v_Agora);

// The long weekday name of the date ("segunda-feira"), as the suffix of a replaced sent file.
std::string f_NomeDiaSemana(TDateTime v_Data);

} // namespace qorvex::agent
