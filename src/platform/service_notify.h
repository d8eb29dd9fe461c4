#pragma once

#include <string>

namespace qorvex::platform {

// Tells the service manager about the service's state (a unit of Type=notify). Outside the
// service manager (no notification socket in the environment) these do nothing.
void notify_service_ready();
void notify_service_stopping();
void notify_service_status(const std::string& text);
// "Still alive" with a status line, in one notice. The ping goes only where the unit's watchdog is
// on for this process ($WATCHDOG_USEC, and $WATCHDOG_PID when set naming this process); the status
// line always.
void notify_service_alive(const std::string& status_text);

// Whether the process was started by the service manager as a notifying service.
bool started_by_service_manager();

} // namespace qorvex::platform
