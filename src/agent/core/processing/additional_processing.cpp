/*
 * Runs one configured procedure by handing its command text to the program or the class runner,
 * and passes their result back. Neither runner gets a file name or item values.
 */
#include "agent/core/processing/additional_processing.h"

#include <string>

#include "agent/core/processing/class_runner.h"
#include "agent/core/processing/macro_items.h"
#include "agent/core/processing/program_runner.h"

namespace qorvex::agent {

bool f_ExecutarProcAdic(const t_CfgProcAdic& v_CfgProcAdic, T_SituacaoMacros v_SituacaoMacros,
                        const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica, bool /*v_AltMsgAntes*/,
                        const t_MetodoLinhaEvento& p_LinhaEvento) {
    if (!v_CfgProcAdic.v_Executar) {
        return true;
    }
    // A null record gives an empty list, so "[ISN]" in the command stays as written.
    const std::string itens = f_ItensMacros(nullptr, v_SituacaoMacros);
    // Starts empty, so in a situation with file macros "[TamanhoArquivo]" becomes -1.
    std::string arquivo;
    switch (v_CfgProcAdic.v_TipoExec) {
    case 0:
        return f_ExecutaPrograma(v_CfgProcAdic.v_Nome, v_CfgTarefaEspecifica, v_SituacaoMacros,
                                 itens, false, true, false, 0, arquivo, p_LinhaEvento);
    case 1:
        return f_ExecutaClasse(v_CfgProcAdic.v_Nome, v_CfgTarefaEspecifica, v_SituacaoMacros, itens,
                               false, true, 0, arquivo, p_LinhaEvento);
    // An unknown type counts as success, like a procedure that is off.
    default:
        return true;
    }
}

} // namespace qorvex::agent
