#pragma once

// The monitor's own service: "/INSTALL" writes its unit and, for automatic start, enables it;
// "/REMOVE" stops the service and then deletes it. Both print their outcome on `out` and return
// the process exit code.

#include <ostream>
#include <string>

#include "qorvwatch/service_commands.h"
#include "shared/service_control.h"

namespace qorvex::qorvwatch {

// The unit of the monitor for its program file: a notifying service under the display name,
// with no dependencies, reading `run_control_file` (given as "/R"; a bare name lies in the data
// folder), which must be the agent's for the monitor to see its activity.
std::string monitor_unit_text(const std::string& program_path, const std::string& run_control_file);

// Installs the service `name` (the unit name + ".service" in the unit folder, which must not
// exist yet) running `program_path` on `run_control_file`; enabled, so it starts at boot, when
// `automatic_start`.
int install_service(ServiceControl& control, const std::string& name,
                    const std::string& program_path, const std::string& run_control_file,
                    bool automatic_start, std::ostream& out);

// Stops the service `name` (printing a dot a poll while it is stopping) and, once it is stopped,
// disables it and deletes its unit file.
int remove_service(ServiceControl& control, const std::string& name, const ServiceWaits& waits,
                   std::ostream& out);

} // namespace qorvex::qorvwatch
