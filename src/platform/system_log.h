#pragma once

#include <string>

namespace qorvex::platform {

// Writes one error entry to the system log (syslog, which the journal collects) under the given
// identifier; an empty identifier stands for the program's name. False when no system log
// listens (no /dev/log, as in containers and minimal systems), where syslog() would drop the
// entry without a word. Safe from any thread.
bool system_log_error(const std::string& ident, const std::string& text);

// The socket whose listener system_log_error looks for, /dev/log unless set. syslog() itself
// always writes to /dev/log, so another path serves only to stand for a system where no log
// daemon listens (a test beside others that listen on /dev/log themselves).
void set_system_log_socket(const std::string& path);

// One line "ident[pid]: text" on standard error, in one write (the service manager's journal
// keeps a service's standard error).
void standard_error_line(const std::string& ident, const std::string& text);

} // namespace qorvex::platform
