#pragma once

// The suite's services as systemd units: where their unit files go, how a program path is put
// into one, and the systemctl program that loads, enables, starts and stops them.
//
// The unit folder is /etc/systemd/system unless $QORVEX_UNIT_DIR names another, and systemctl is
// the one on PATH unless $QORVEX_SYSTEMCTL names another program (tests and packaging use both).

#include <string>
#include <vector>

namespace qorvex {

std::string systemd_unit_folder();

// The unit of a service name: the name + ".service" (a name that already ends so unchanged).
std::string service_unit_name(const std::string& service_name);

// Whether the text can name a unit: letters, digits and ":_.-@\" only, not starting with "-"
// (which systemctl would read as an option), at most 255 characters.
bool valid_unit_name(const std::string& name);

// A value for ExecStart: the path quoted when it needs it, with "%" and "$" escaped so systemd
// takes it literally.
std::string unit_exec_path(const std::string& program_path);

// A value for ExecStart that runs exactly these words: each one as unit_exec_path makes it.
std::string unit_exec_line(const std::vector<std::string>& words);

// The unit of a notifying service that starts at boot once enabled: [Unit] with the description
// and `unit_lines`, [Service] with Type=notify, the command (program path and its arguments) as
// ExecStart and `service_lines`, [Install] WantedBy=multi-user.target. The extra lines each end
// with "\n".
std::string notify_service_unit_text(const std::string& description,
                                     const std::vector<std::string>& command,
                                     const std::string& unit_lines,
                                     const std::string& service_lines);

// The [Service] lines of the agent's and of the monitor's units, the same in the packaged units
// and in those "/INSTALL" writes: restarted by systemd when they fail, the agent also when its
// main loop stops its watchdog pings, and each confined to what its work needs.
std::string agent_unit_service_lines();
std::string monitor_unit_service_lines();

// A drop-in that makes these folders writable for a unit confined with ProtectSystem=strict, one
// "ReadWritePaths=-" line each (a folder missing at start is no error). Only absolute paths
// without control characters are taken, a line break would add a directive of its own; the
// others are listed in `refused`.
std::string read_write_paths_drop_in(const std::vector<std::string>& folders,
                                     std::vector<std::string>& refused);

// Runs systemctl with the arguments, its output going where this process's goes; its exit code,
// or -1 with `start_error` set when it could not be started.
int run_systemctl(const std::vector<std::string>& arguments, int& start_error);

struct SystemctlAnswer {
    bool ran = false; // started and ended within the time limit
    int code = -1;    // its exit code when it ran
    std::string text; // what it wrote to standard output and standard error; when it did not
                      // run, the system's reason

    bool succeeded() const { return ran && code == 0; }
    // The text on one line, for messages and log lines; never empty.
    std::string one_line() const;
};

// Runs systemctl with the arguments and collects what it says. A systemctl that hangs (a
// service manager that does not answer) is ended after a minute.
SystemctlAnswer ask_systemctl(const std::vector<std::string>& arguments);

} // namespace qorvex
