/*
 * Small helpers for event lines: one forwards a line to the caller's writer if there is one, the
 * other puts quotes around a text without escaping quotes inside it.
 */
#include "agent/core/processing/event_lines.h"

namespace qorvex::agent {

void linha_evento(const t_MetodoLinhaEvento& p_LinhaEvento, bool v_Erro,
                  const std::string& v_Mensagem, const std::string& v_Sistema) {
    if (p_LinhaEvento) {
        p_LinhaEvento(v_Erro, v_Mensagem, v_Sistema, false, false);
    }
}

std::string entre_aspas(std::string_view text) {
    std::string result = "\"";
    result += text;
    result += '"';
    return result;
}

} // namespace qorvex::agent
