#pragma once

// The macro language of additional procedures: "[NomeArquivo]", "[DataAtual]", "[ISN]" and the
// rest, filled into command lines and class parameters.
//
// Macros are found without regard to letter case. The replaced span is the macro together with
// the "]" characters right after it, except a "]" that ends the text. The text is read once from
// left to right: a value that was filled in is never searched for macros again, so a file named
// "[DataAtual].txt" reaches the program with that name.

#include <string>
#include <string_view>
#include <vector>

#include "agent/core/config/task_types.h"
#include "agent/core/processing/situacao_macros.h"

namespace qorvex::agent {

struct MacroValue {
    std::string_view macro;
    std::string value;
};

// The macros that apply in a situation, with their values, earlier entries winning over later
// ones of the same name: the file's macros (situations smAntesCadaTx and smDepoisCadaTx only),
// the current date and time, and, when the item list is not empty, the item macros.
std::vector<MacroValue> macro_values(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                     const std::string& v_NomeArquivo,
                                     std::string_view v_ItensValoresApiX,
                                     T_SituacaoMacros v_SituacaoMacros);

// The text with every macro of values replaced.
std::string replace_macros(std::string_view text, const std::vector<MacroValue>& values);

std::string f_ResolveParametros(std::string_view v_AnsiCadeia,
                                const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                const std::string& v_NomeArquivo,
                                std::string_view v_ItensValoresApiX,
                                T_SituacaoMacros v_SituacaoMacros);

} // namespace qorvex::agent
