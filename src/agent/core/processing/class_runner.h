#pragma once

// Calling an additional class: a plug-in (plugin_host.h) named by the first word of the text.

#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"
#include "agent/core/processing/situacao_macros.h"

namespace qorvex::agent {

// Fills the macros into v_Comando; its first blank-delimited word is the class identifier. Makes
// one object of the plug-in of that name from v_PastaPlugins (empty: the data folder's
// "Plugins/"), sets NomeArquivo := v_NomeArquivo, Parametros := the filled text and Status :=
// v_StatusInicial, and calls Executar: its non-zero return is a failure. Unless v_Generico, a
// changed NomeArquivo replaces v_NomeArquivo. The object and the plug-in are released in every
// case. Lines go to p_LinhaEvento with the task key; true on success. Never raises.
bool f_ExecutaClasse(const std::string& v_Comando,
                     const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                     T_SituacaoMacros v_SituacaoMacros, const std::string& v_ItensValoresApiX,
                     bool v_Antes, bool v_Generico, int v_StatusInicial, std::string& v_NomeArquivo,
                     const t_MetodoLinhaEvento& p_LinhaEvento,
                     const std::string& v_PastaPlugins = {});

} // namespace qorvex::agent
