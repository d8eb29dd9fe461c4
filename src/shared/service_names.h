#pragma once

// The service names of the suite's two services, as the service manager knows them (the unit is
// the name + ".service"). The agent installs the first, the service monitor the second; the
// monitor and the monitoring window drive both.

namespace qorvex {

inline constexpr const char* kAgentServiceName = "Qorvex_Srvc";
inline constexpr const char* kMonitorServiceName = "Qorvex_Monitor";

} // namespace qorvex
