#pragma once

// What the console shows of one agent data folder: the agent's liveness, its and the monitor's
// service states with the monitoring window's texts, each session kind's explicit state and
// lamp, and the transfers in flight, as the JSON object of the HTTP interface.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "agent/core/status_snapshot.h"
#include "quorvanel/json_reader.h"
#include "shared/service_control.h"
#include "web/web_config.h"

namespace qorvex::web {

using Json = quorvanel::Json;

struct ServiceStates {
    ServiceStatus agent;
    ServiceStatus monitor;
};

// The services' states asked at most every two seconds, however many browsers watch: each query
// starts a systemctl.
class ServiceCache {
public:
    ServiceCache(ServiceControl& services, std::string agent, std::string monitor)
        : services_(services), agent_(std::move(agent)), monitor_(std::move(monitor)) {}
    ServiceStates get();
    // After an action: the next get asks again.
    void forget();

private:
    std::mutex mutex_;
    ServiceControl& services_;
    std::string agent_;
    std::string monitor_;
    bool known_ = false;
    std::chrono::steady_clock::time_point asked_;
    ServiceStates states_;
};

// The kinds seen with a status file lately. At the start of each activation the agent deletes
// the kind's folder and makes it again; a kind seen a moment ago whose file is gone is starting
// an activation, not one the agent never ran, and must not flash as such between two views.
class KindMemory {
public:
    // Notes the kinds that have a status file; turns a missing one seen within the agent's
    // liveness limit, while the agent is alive, into one preparing its activation.
    void apply(const std::string& status_root, agent::StatusSnapshot& snapshot);

private:
    std::mutex mutex_;
    std::map<std::string, std::chrono::steady_clock::time_point> seen_;
};

Json services_json(const ServiceStates& states, const std::string& agent_name,
                   const std::string& monitor_name);

// The status root of a configured folder.
std::string status_root_of(const WebFolder& folder);

// The object of one data folder in /api/agents.
Json agent_json(int index, const WebFolder& folder, const ServiceStates& states,
                const WebConfig& config, KindMemory& memory, std::uint64_t now_tick);

// Text for JSON: invalid UTF-8 becomes U+FFFD instead of failing the whole answer.
std::string dump_json(const Json& value);

} // namespace qorvex::web
