#pragma once

#include <string>

namespace qorvex::platform {

// Writes one error entry to the system log (syslog, which the journal collects) under the given
// identifier; an empty identifier stands for the program's name. False when no system log
// listens (no /dev/log, as in containers and minimal systems), where syslog() would drop the
// entry without a word. Safe from any thread.
bool system_log_error(const std::string& ident, const std::string& text);

// One line "ident[pid]: text" on standard error, in one write (the service manager's journal
// keeps a service's standard error).
void standard_error_line(const std::string& ident, const std::string& text);

} // namespace qorvex::platform
