#pragma once

// Starting and stopping a service with the monitor's waits and reports: ask the service manager,
// then look at the service every poll period while it is pending. The reports go wherever the
// caller says: the system log when the check calls, nowhere from the command line.

#include <chrono>
#include <functional>
#include <string>

#include "qorvwatch/stop_event.h"
#include "shared/service_control.h"

namespace qorvex::qorvwatch {

using Report = std::function<void(const std::string& text)>;

struct ServiceWaits {
    std::chrono::milliseconds settle{1000}; // after the request, before the first look
    std::chrono::milliseconds poll{1000};   // between looks while the service is pending
    // How many looks at most: a service pending for longer is left as it is.
    int max_polls = 180;
};

// Inside a catch block: the message of the exception being handled, "?" when it has none.
std::string exception_text();

// Looks at the service after `settle` and then every `poll` while its state is `pending`; the
// last state seen. `on_poll` (may be empty) runs before each wait of the poll period. A set stop
// event ends the waiting at once.
int wait_while_pending(ServiceControl& control, const std::string& name, int pending,
                       const ServiceWaits& waits, StopEvent& stop,
                       const std::function<void()>& on_poll = {});

// Starts the service unless it runs already; true when it runs at the end.
bool start_service(ServiceControl& control, const std::string& name, const Report& report,
                   const ServiceWaits& waits, StopEvent& stop);

// Stops the service when it runs; true when it is stopped at the end.
bool stop_service(ServiceControl& control, const std::string& name, const Report& report,
                  const ServiceWaits& waits, StopEvent& stop);

} // namespace qorvex::qorvwatch
