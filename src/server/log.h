#pragma once

#include <string>

namespace qorvex::server {

// One line on the server's standard error (the journal under systemd), with the UTC time in
// front. Never given passwords, tokens or keys.
void log_line(const std::string& text);

// Lines below the configured level are dropped; tests quieten the server this way.
void set_log_quiet(bool quiet);

} // namespace qorvex::server
