#pragma once

// Renaming a handled file by an after-operation action.

#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// Builds the new name in the file's folder from v_StrAlt (a leading "." of it ignored):
// auAltCaractere puts its first character in place of the name's first one, auAltExtensao makes
// it the extension, auInserePrefixo puts it before the name, auInsereSufixo after the extension
// ("a.txt" with "_x" gives "a.txt_x"; a name without extension gets it at its end), and
// auSequenciar keeps the name. A taken name (the file's own included) gets the first free number
// "(#n)" before the extension, so auSequenciar turns "rel.txt" into "rel(#1).txt", or
// "rel(#2).txt" when that is taken too. Other actions change nothing and succeed.
// Failure: v_msgErr := "Não conseguiu alterar o nome de <file> para <target>.", an error-log line
// with it, and false. Never raises.
bool f_RenomeiaArquivo(t_AcaoApos v_Acao, const std::string& v_NomeArquivo, std::string& v_msgErr,
                       const std::string& v_StrAlt);

} // namespace qorvex::agent
