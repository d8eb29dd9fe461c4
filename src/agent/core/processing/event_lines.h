#pragma once

// Event lines of the additional processing, written through the session's writer.

#include <string>
#include <string_view>

#include "agent/core/event_line.h"

namespace qorvex::agent {

// One line about task v_Sistema; nothing happens when the caller gave no writer.
void linha_evento(const t_MetodoLinhaEvento& p_LinhaEvento, bool v_Erro,
                  const std::string& v_Mensagem, const std::string& v_Sistema);

// The text between double quotes, as the lines show commands and class identifiers.
std::string entre_aspas(std::string_view text);

} // namespace qorvex::agent
