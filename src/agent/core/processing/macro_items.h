#pragma once

// The item list: the values of one transfer that the macros can fill in, as lines of
// "[Macro]=value". A session builds it from the file's result slot.

#include <string>
#include <string_view>

#include "agent/core/processing/situacao_macros.h"
#include "agent/core/qrv_result.h"

namespace qorvex::agent {

// Empty without a record. Line breaks inside a value become blanks, so a value can never add a
// line of its own (a sender's name cannot pose as "[NomeArquivo]").
std::string f_ItensMacros(const TQrvResult* v_QrvResult, T_SituacaoMacros v_SituacaoMacros);

// The value of the first line whose name (the text before its first "=") is nome, compared
// without regard to letter case; empty when there is none.
std::string item_value(std::string_view v_ItensValoresApiX, std::string_view nome);

} // namespace qorvex::agent
