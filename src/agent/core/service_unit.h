#pragma once

// The agent as a systemd service: the unit "Qorvex_Srvc.service" that "/INSTALL" writes and
// enables and "/UNINSTALL" disables and removes, and the systemctl calls behind them and "/START"
// and "/STOP".
//
// The unit folder and the systemctl program are the suite's (shared/systemd_unit.h).

#include <string>

namespace qorvex::agent {

std::string service_unit_file();

// The drop-in beside the unit that makes the configuration's folders writable for the service.
inline constexpr const char* kFoldersDropInName = "folders.conf";
std::string folders_drop_in_file();

// Writes that drop-in from the configuration of the data folder (again at each call: after the
// configuration changes, "systemctl daemon-reload" and a restart take the new folders in). False,
// with the reason on standard error, when it could not be written.
bool write_folders_drop_in(const std::string& data_folder);

// The unit for the program file at `program_path`: a notifying service, started at boot, with
// the display name as its description.
std::string service_unit_text(const std::string& program_path);

// Each returns the process exit code (0 on success) and writes one line about the outcome to
// standard output, or to standard error on failure.
int install_service(const std::string& program_path, const std::string& data_folder);
int uninstall_service();

} // namespace qorvex::agent
