#pragma once

#include <string>

namespace qorvex::platform {

// Writes one error entry to the system log (syslog, which the journal collects) under the given
// identifier; an empty identifier stands for the program's name. Safe from any thread.
void system_log_error(const std::string& ident, const std::string& text);

} // namespace qorvex::platform
