/*
 * Turns the fields of one audit entry into a single text line, offers it to the journal with the
 * fields attached, then writes it to the log file. The file alone decides the result.
 */
#include "agent/core/logging/audit_log.h"

#include <cctype>
#include <utility>
#include <vector>

#include "agent/core/agent_identity.h"
#include "agent/core/logging/log_writer.h"
#include "platform/journal_send.h"

namespace qorvex::agent {

std::string audit_log_file(const std::string& data_folder) {
    return data_folder + "Auditoria.log";
}

const std::string& journal_socket() {
    static const std::string socket =
        platform::journal_listens(platform::kJournalSocket) ? platform::kJournalSocket : "";
    return socket;
}

void journal_copy(const std::string& socket_path, int priority, const std::string& mensagem,
                  const quorvanel::AuditFields& campos) {
    if (socket_path.empty()) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> fields;
    fields.reserve(campos.size());
    for (const quorvanel::AuditField& campo : campos) {
        std::string name = campo.key;
        for (char& c : name) {
            // toupper is undefined for negative values, which a plain char above 127 can have,
            // hence the cast to unsigned char first.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        fields.emplace_back(std::move(name), campo.value);
    }
    platform::journal_send(socket_path, priority, kServiceName, mensagem, fields);
}

bool f_LogAuditoria(const std::string& arquivo, const quorvanel::AuditFields& campos,
                    int v_FormaGeracaoLog, const std::string& socket_path) {
    const std::string linha = quorvanel::audit_text(campos);
    bool erro = false;
    for (const quorvanel::AuditField& campo : campos) {
        // Entries without a "code" field count as information.
        erro = erro || (campo.key == "code" && campo.value != "0");
    }
    // The journal copy goes first and reports nothing back, so it is attempted even when the file
    // write then fails.
    journal_copy(socket_path, erro ? kJournalErro : kJournalInfo, "audit: " + linha, campos);
    return f_LogDuravel(arquivo, linha, v_FormaGeracaoLog);
}

} // namespace qorvex::agent
