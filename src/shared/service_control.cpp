/*
 * Queries, starts and stops systemd units by running systemctl and translating its answers into
 * service state numbers. Each operation first turns the service name into a unit name and checks
 * it, so an invalid name never reaches the command. A query asks for a few properties as
 * "Name=value" lines and maps them to one state; start and stop share request and report only
 * whether the job was accepted. A caller that needs the final state has to query again.
 */
#include "shared/service_control.h"

#include <cerrno>
#include <map>
#include <sstream>
#include <vector>

#include "shared/system_info.h"
#include "shared/systemd_unit.h"
#include "shared/text.h"

namespace qorvex {
namespace {

// systemctl's exit code when the service manager refused the caller (LSB "insufficient
// privilege").
constexpr int kSystemctlNoPermission = 4;

// Lines are split at the first "=", so a value may contain more of them. emplace keeps the first
// of repeated names, and lines without "=" are dropped.
std::map<std::string, std::string> read_properties(const std::string& text) {
    std::map<std::string, std::string> properties;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            properties.emplace(line.substr(0, equals), f_TiraBrancos(line.substr(equals + 1)));
        }
    }
    return properties;
}

// The freezer state counts only while the unit is active. An empty or unknown one falls through to
// running, whereas an unknown active state gives kServiceManagerUnavailable.
int active_state_number(const std::string& active, const std::string& freezer) {
    if (active == "active" || active == "reloading" || active == "refreshing") {
        if (freezer == "frozen") {
            return kServicePaused;
        }
        if (freezer == "freezing") {
            return kServicePausePending;
        }
        if (freezer == "thawing") {
            return kServiceContinuePending;
        }
        return kServiceRunning;
    }
    if (active == "activating") {
        return kServiceStartPending;
    }
    // A unit being cleaned cannot be started until that ends: a pending state.
    if (active == "deactivating" || active == "maintenance") {
        return kServiceStopPending;
    }
    if (active == "inactive" || active == "failed") {
        return kServiceStopped;
    }
    return kServiceManagerUnavailable;
}

ServiceRequest request(const char* verb, const std::string& service_name) {
    ServiceRequest result;
    const std::string unit = service_unit_name(service_name);
    if (!valid_unit_name(unit)) {
        result.error = f_MensagemErroSistema(EINVAL);
        return result;
    }
    // --no-block returns once the job is queued, so the calling thread does not wait for the
    // service itself. The "--" keeps a unit name that starts with a dash from being read as an
    // option.
    const SystemctlAnswer answer = ask_systemctl({verb, "--no-block", "--", unit});
    result.accepted = answer.succeeded();
    if (!result.accepted) {
        result.error = answer.one_line();
        // The exit code means something only if systemctl actually ran.
        result.access_denied = answer.ran && answer.code == kSystemctlNoPermission;
    }
    return result;
}

} // namespace

// "LoadState=not-found" with "ActiveState=inactive" gives kServiceMissing, but with
// "ActiveState=active" it stays kServiceRunning. Absent properties read as empty text, so an empty
// answer gives kServiceManagerUnavailable.
int service_state_from_properties(const std::string& properties) {
    const std::map<std::string, std::string> values = read_properties(properties);
    const auto value = [&values](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    const int state = active_state_number(value("ActiveState"), value("FreezerState"));
    // A unit whose file is gone but whose process still runs is still there to be stopped.
    if (value("LoadState") == "not-found" &&
        (state == kServiceStopped || state == kServiceManagerUnavailable)) {
        return kServiceMissing;
    }
    return state;
}

ServiceStatus SystemdServiceControl::query(const std::string& service_name) {
    ServiceStatus status;
    const std::string unit = service_unit_name(service_name);
    if (!valid_unit_name(unit)) {
        status.state = kServiceMissing;
        status.error = f_MensagemErroSistema(EINVAL);
        return status;
    }
    const SystemctlAnswer answer =
        ask_systemctl({"show", "-p", "LoadState,ActiveState,SubState,FreezerState", "--", unit});
    // The state is not assigned on this path and keeps the initial value of ServiceStatus; error
    // and access_denied tell what happened.
    if (!answer.succeeded()) {
        status.error = answer.one_line();
        status.access_denied = answer.ran && answer.code == kSystemctlNoPermission;
        return status;
    }
    status.state = service_state_from_properties(answer.text);
    // systemctl show also succeeds for a unit it does not know, so a missing service is recognised
    // from the properties and needs its own message.
    if (status.state == kServiceMissing) {
        status.error = "Unit " + unit + " not found.";
    } else if (status.state == kServiceManagerUnavailable) {
        // Here the command succeeded but its active state was not recognised, so its own output
        // serves as the explanation.
        status.error = answer.one_line();
    }
    return status;
}

ServiceRequest SystemdServiceControl::start(const std::string& service_name) {
    return request("start", service_name);
}

ServiceRequest SystemdServiceControl::stop(const std::string& service_name) {
    return request("stop", service_name);
}

} // namespace qorvex
