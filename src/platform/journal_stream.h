#pragma once

namespace qorvex::platform {

// Whether standard error is the journal's stream that systemd gave the service ($JOURNAL_STREAM
// names its device and inode), where a line may begin with its syslog priority ("<3>" ...) and
// the journal stamps the time itself. A redirected standard error is not, even under systemd.
bool stderr_is_journal();

} // namespace qorvex::platform
