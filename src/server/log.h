#pragma once

#include <string>
#include <string_view>

#include "quorvanel/audit_text.h"

namespace qorvex::server {

// One line on the server's standard error, with the UTC time in front; under systemd, where
// standard error is the journal's stream, with its priority in front instead ("<6>" for
// information, "<4>" warnings, "<3>" errors), so "journalctl -p" can pick them out. Never given
// passwords, tokens or keys. Much of what a line says comes from clients
// (paths, names, logon names, parse problems), so the whole text goes through log_escape: a
// client can neither start a line of its own nor hide or reorder text in one.
enum class LogLevel { error = 3, warning = 4, info = 6 };
void log_line(const std::string& text, LogLevel level = LogLevel::info);
inline void log_warning(const std::string& text) {
    log_line(text, LogLevel::warning);
}
inline void log_error(const std::string& text) {
    log_line(text, LogLevel::error);
}

// One audit line per file operation (upload, download, mark, removal, refused or failed):
// kAuditPrefix, then the fields as quorvanel/audit_text.h writes them; information for code 0,
// a warning otherwise.
inline constexpr const char* kAuditPrefix = "audit: ";
void log_audit(const quorvanel::AuditFields& fields, LogLevel level = LogLevel::info);

// text with "\" doubled, and every control character, invisible or direction-changing code
// point and byte that is not well-formed UTF-8 shown as \xNN (bytes) or \u{N} (code points).
std::string log_escape(std::string_view text);

// Lines below the configured level are dropped; tests quieten the server this way.
void set_log_quiet(bool quiet);

} // namespace qorvex::server
