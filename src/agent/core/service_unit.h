#pragma once

// The agent as a systemd service: the unit "Qorvex_Srvc.service" that "/INSTALL" writes and
// enables and "/UNINSTALL" disables and removes, and the systemctl calls behind them and "/START"
// and "/STOP".
//
// The unit folder is /etc/systemd/system unless $QORVEX_UNIT_DIR names another, and systemctl is
// the one on PATH unless $QORVEX_SYSTEMCTL names another program (tests and packaging use both).

#include <string>
#include <vector>

namespace qorvex::agent {

std::string service_unit_folder();
std::string service_unit_file();

// The unit for the program file at `program_path`: a notifying service, started at boot, with
// the display name as its description.
std::string service_unit_text(const std::string& program_path);

// A value for ExecStart: the path quoted when it needs it, with "%" and "$" escaped so systemd
// takes it literally.
std::string unit_exec_path(const std::string& program_path);

// Each returns the process exit code (0 on success) and writes one line about the outcome to
// standard output, or to standard error on failure.
int install_service(const std::string& program_path);
int uninstall_service();

// Runs systemctl with the arguments; its exit code, or -1 with `start_error` set when it could
// not be started.
int run_systemctl(const std::vector<std::string>& arguments, int& start_error);

} // namespace qorvex::agent
