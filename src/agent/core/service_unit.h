#pragma once

// The agent as a systemd service: the unit "Qorvex_Srvc.service" that "/INSTALL" writes and
// enables and "/UNINSTALL" disables and removes, and the systemctl calls behind them and "/START"
// and "/STOP".
//
// The unit folder and the systemctl program are the suite's (shared/systemd_unit.h).

#include <string>

namespace qorvex::agent {

std::string service_unit_file();

// The unit for the program file at `program_path`: a notifying service, started at boot, with
// the display name as its description.
std::string service_unit_text(const std::string& program_path);

// Each returns the process exit code (0 on success) and writes one line about the outcome to
// standard output, or to standard error on failure.
int install_service(const std::string& program_path);
int uninstall_service();

} // namespace qorvex::agent
