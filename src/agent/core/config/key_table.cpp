/*
 * Builds the stored key name: prefix "A_" and suffix "3" turn "Qtd@" into "A_Qtd3", while an empty
 * pattern gives the bare task key.
 */
#include "agent/core/config/key_table.h"

namespace qorvex::agent {

std::string row_key(const std::string& pattern, const KeyNaming& naming,
                    const std::string& tarefa) {
    if (pattern.empty()) {
        return tarefa;
    }
    std::string key = naming.prefix;
    for (char c : pattern) {
        if (c == '@') {
            key += naming.suffix;
        } else {
            key += c;
        }
    }
    return key;
}

} // namespace qorvex::agent
