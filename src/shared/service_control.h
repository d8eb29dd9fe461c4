#pragma once

// State, start and stop of a service, for the programs that watch and drive the suite's services
// (the service monitor, the monitoring window). One interface, so every caller sees the same
// state numbers; SystemdServiceControl is the backend that drives systemd through systemctl.

#include <string>

namespace qorvex {

// The state numbers: 1 to 7 the service's own state, 0 when there is no such service, 255 when
// the service manager cannot be reached.
inline constexpr int kServiceMissing = 0;
inline constexpr int kServiceStopped = 1;
inline constexpr int kServiceStartPending = 2;
inline constexpr int kServiceStopPending = 3;
inline constexpr int kServiceRunning = 4;
inline constexpr int kServiceContinuePending = 5;
inline constexpr int kServicePausePending = 6;
inline constexpr int kServicePaused = 7;
inline constexpr int kServiceManagerUnavailable = 255;

struct ServiceStatus {
    int state = kServiceManagerUnavailable;
    // For 0 and 255: why, in the words of the service manager or the system.
    std::string error;
    bool access_denied = false; // the manager refused this user
};

struct ServiceRequest {
    bool accepted = false;
    std::string error; // when refused: why
    bool access_denied = false;
};

class ServiceControl {
public:
    virtual ~ServiceControl() = default;

    virtual ServiceStatus query(const std::string& service_name) = 0;
    // Both hand the request to the service manager and return without waiting for the service
    // to get there: the caller watches the pending state go by with query().
    virtual ServiceRequest start(const std::string& service_name) = 0;
    virtual ServiceRequest stop(const std::string& service_name) = 0;
};

// systemd: the service name + ".service" is the unit. The state comes from
// `systemctl show -p LoadState,ActiveState,SubState,FreezerState`; start and stop are
// `systemctl start|stop --no-block`. A name that cannot be a unit name is a missing service.
class SystemdServiceControl final : public ServiceControl {
public:
    ServiceStatus query(const std::string& service_name) override;
    ServiceRequest start(const std::string& service_name) override;
    ServiceRequest stop(const std::string& service_name) override;
};

// The state number for what `systemctl show` printed about a unit, one "Name=value" a line:
// a unit systemd has no file for and that is not running is missing; otherwise ActiveState
// decides (active and reloading 4, activating 2, deactivating and maintenance 3, inactive and
// failed 1) and an active unit that is frozen, being frozen or being thawed is paused (7), pause
// pending (6) or continue pending (5). Anything else is 255.
int service_state_from_properties(const std::string& properties);

} // namespace qorvex
