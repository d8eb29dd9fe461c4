#pragma once

// The agent's audit log: one line per file handled (sent, received, removed, refused, failed) in
// the format of quorvanel/audit_text.h, in a file of its own in the data folder, written as the
// other logs are (the configured mode, the daily copies) and on the disk before it returns. Under
// the service manager each line and each error line also goes to the journal, with fields an
// operator filters on (TASK, KIND, FILE, CODE, ISN ...).

#include <string>

#include "quorvanel/audit_text.h"

namespace qorvex::agent {

// The audit log of a data folder (ending with "/").
std::string audit_log_file(const std::string& data_folder);

// The journal's socket when the program runs under the service manager and the journal listens
// (looked at once: the service manager gives it for the process's whole life), else empty.
const std::string& journal_socket();

// Writes the line, and sends it to the journal at socket_path (empty: nowhere); true when one
// copy at least of the file took it (or the mode writes nowhere). A "code" field other than "0"
// makes it an error in the journal.
bool f_LogAuditoria(const std::string& arquivo, const quorvanel::AuditFields& campos,
                    int v_FormaGeracaoLog, const std::string& socket_path = journal_socket());

// The message as a journal entry at socket_path (empty: nothing), each field under its key
// upper-cased.
void journal_copy(const std::string& socket_path, int priority, const std::string& mensagem,
                  const quorvanel::AuditFields& campos);

inline constexpr int kJournalErro = 3;
inline constexpr int kJournalInfo = 6;

} // namespace qorvex::agent
