#pragma once

// Collects the event lines a routine writes through its t_MetodoLinhaEvento.

#include <string>
#include <vector>

#include "agent/core/event_line.h"

namespace qorvex::agent::test {

struct CapturedLine {
    bool erro = false;
    std::string mensagem;
    std::string sistema;
};

class EventCapture {
public:
    t_MetodoLinhaEvento writer() {
        return [this](bool v_Erro, const std::string& v_Mensagem, const std::string& v_Sistema,
                      bool, bool) {
            lines.push_back({v_Erro, v_Mensagem, v_Sistema});
        };
    }
    // The messages only, in order.
    std::vector<std::string> messages() const {
        std::vector<std::string> result;
        for (const CapturedLine& line : lines) {
            result.push_back(line.mensagem);
        }
        return result;
    }

    std::vector<CapturedLine> lines;
};

} // namespace qorvex::agent::test
