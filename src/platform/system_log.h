#pragma once

#include <string>

namespace qorvex::platform {

// Writes one error entry to the system log (syslog, which the journal collects) under the given
// identifier; an empty identifier stands for the program's name. Where no system log listens
// (no /dev/log, as in containers and minimal systems, where syslog() drops entries without a
// word) the entry goes to standard error instead, which the service manager's journal keeps.
// True when the system log took it. Safe from any thread.
bool system_log_error(const std::string& ident, const std::string& text);

} // namespace qorvex::platform
