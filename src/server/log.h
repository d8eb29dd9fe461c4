#pragma once

#include <string>
#include <string_view>

namespace qorvex::server {

// One line on the server's standard error (the journal under systemd), with the UTC time in
// front. Never given passwords, tokens or keys. Much of what a line says comes from clients
// (paths, names, logon names, parse problems), so the whole text goes through log_escape: a
// client can neither start a line of its own nor hide or reorder text in one.
void log_line(const std::string& text);

// text with "\" doubled, and every control character, invisible or direction-changing code
// point and byte that is not well-formed UTF-8 shown as \xNN (bytes) or \u{N} (code points).
std::string log_escape(std::string_view text);

// Lines below the configured level are dropped; tests quieten the server this way.
void set_log_quiet(bool quiet);

} // namespace qorvex::server
