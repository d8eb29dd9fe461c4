#pragma once

// The system event log of the programs: caught exceptions of background work and failures of the
// logging itself go here (category 999), so they are seen even when the log files are not.

#include <string>

namespace qorvex {

// Writes one error entry to the system log (syslog, collected by the journal) with `source` as
// its identifier: `title` + ": Codigo do erro=" + category + ". " + `message`. Never fails.
void p_LogEventoWindows(const std::string& source, int category, const std::string& message,
                        const std::string& title);

// p_LogEventoWindows for what an operator must learn even where no system log listens (a lost
// log line, a file kept back for want of its line): the entry then goes to standard error, which
// the service manager's journal keeps.
void p_LogEventoOuErroPadrao(const std::string& source, int category, const std::string& message,
                             const std::string& title);

// The text of such an entry.
std::string event_log_text(int category, const std::string& message, const std::string& title);

} // namespace qorvex
