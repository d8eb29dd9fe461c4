#include "web/agent_view.h"

#include "platform/file_identity.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/service_texts.h"
#include "shared/status_paths.h"
#include "shared/text_case.h"
#include "shared/transfer_progress.h"
#include "web/event_feed.h"

namespace qorvex::web {
namespace {

constexpr std::chrono::seconds kServiceAnswerAge{2};
// Transfers shown per agent: a page, not the whole of a folder that filled up.
constexpr std::size_t kTransfersShown = 200;

Json service_json(const std::string& name, const ServiceStatus& status) {
    return Json{{"name", name},
                {"state", status.state},
                {"state_name", service_state_name(status.state)},
                {"error", status.error}};
}

// The lamp as the monitoring window paints it: by the session's signal while the agent lives,
// black when it does not, and none (silver) for a kind it does not show.
const char* lamp_of(const agent::KindStatus& kind, bool alive) {
    using agent::KindState;
    switch (kind.state) {
    case KindState::cannot_read:
    case KindState::no_permission:
    case KindState::off:
    case KindState::missing:
        return "silver";
    case KindState::agent_dead:
        return "black";
    default:
        break;
    }
    if (!alive) {
        return "black";
    }
    switch (kind.signal) {
    case kSinalizacaoOcioso:
        return "green";
    case kSinalizacaoPreparando:
        return "yellow";
    case kSinalizacaoProcessando:
        return "red";
    default:
        return "blue";
    }
}

// Only the fields a display needs: a progress file carries whatever the network-service control
// reported, and nothing else of it leaves the program.
Json transfer_json(const TransferProgress& t) {
    const auto moment = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(t.modified_ns)));
    return Json{{"direction", to_lower(t.direction)},
                {"file", t.file},
                {"size", t.size},
                {"done", t.done},
                {"finished", t.finished},
                {"result", t.result},
                {"isn", t.isn},
                {"context", t.context},
                {"user", t.user},
                {"server", t.server},
                {"modified", format_date_time(to_date_time(moment), "dd/mm/yyyy hh:nn:ss")}};
}

} // namespace

ServiceStates ServiceCache::get() {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!known_ || now - asked_ >= kServiceAnswerAge) {
        states_.agent = services_.query(agent_);
        states_.monitor = monitor_.empty() ? ServiceStatus{kServiceMissing, {}, false}
                                           : services_.query(monitor_);
        asked_ = now;
        known_ = true;
    }
    return states_;
}

void ServiceCache::forget() {
    std::lock_guard lock(mutex_);
    known_ = false;
}

Json services_json(const ServiceStates& states, const std::string& agent_name,
                   const std::string& monitor_name) {
    Json out{{"agent", service_json(agent_name, states.agent)}};
    out["monitor"] =
        monitor_name.empty() ? Json(nullptr) : service_json(monitor_name, states.monitor);
    return out;
}

std::string status_root_of(const WebFolder& folder) {
    return folder.status_root.empty() ? folder.data_folder + kRaizFmsAgente : folder.status_root;
}

void KindMemory::apply(const std::string& status_root, agent::StatusSnapshot& snapshot) {
    // As long as the agent may stay silent before it counts as dead.
    constexpr std::chrono::milliseconds kStartingFor{15000};
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    for (agent::KindStatus& kind : snapshot.kinds) {
        const std::string key = status_root + "/" + kind.name;
        if (kind.state != agent::KindState::missing) {
            seen_[key] = now;
            continue;
        }
        const auto it = seen_.find(key);
        if (it != seen_.end() && now - it->second <= kStartingFor && snapshot.liveness.alive) {
            kind.state = agent::KindState::running;
            kind.signal = kSinalizacaoPreparando;
        }
    }
}

Json agent_json(int index, const WebFolder& folder, const ServiceStates& states,
                const WebConfig& config, KindMemory& memory, std::uint64_t now_tick) {
    agent::StatusSnapshot snapshot =
        agent::read_status_snapshot(folder.data_folder, folder.status_root, now_tick);
    memory.apply(snapshot.status_root, snapshot);
    const bool alive = snapshot.liveness.alive;
    const int state = states.agent.state;
    Json out{{"agent", index},
             {"data_folder", folder.data_folder},
             {"status_root", snapshot.status_root},
             {"alive", alive},
             {"liveness", alive ? "Aplic.Ativ." : "..."},
             {"read_error", agent::bad_outcome(snapshot.liveness.outcome) ? snapshot.liveness.error
                                                                          : std::string()},
             {"service_panel", state == kServiceManagerUnavailable
                                   ? no_service_manager_text(states.agent.error)
                                   : service_panel_text(config.agent_service, state, alive)},
             {"message", service_message_text(state, alive)},
             {"start_allowed", start_allowed(state, alive)},
             {"stop_allowed", stop_allowed(state, alive)},
             {"services", services_json(states, config.agent_service, config.monitor_service)}};
    Json kinds = Json::array();
    TPathTray paths(folder.data_folder);
    paths.p_DefineRaiz(snapshot.status_root);
    for (std::size_t k = 0; k < snapshot.kinds.size(); ++k) {
        const agent::KindStatus& kind = snapshot.kinds[k];
        kinds.push_back(Json{{"kind", kind.name},
                             {"caption", kind.caption},
                             {"lamp", lamp_of(kind, alive)},
                             {"state", agent::kind_state_name(kind.state)},
                             {"state_text", agent::kind_state_text(kind.state)},
                             {"enabled", kind.enabled},
                             {"signal", kind.signal},
                             {"last_activation", kind.last_activation},
                             {"status_text", kind.text},
                             {"status_error", kind.failing},
                             {"read_error", kind.read_error},
                             {"pieces", piece_count(paths.f_DirTty(kStatusSessoes[k].lista))}});
    }
    out["kinds"] = std::move(kinds);
    Json transfers = Json::array();
    for (const TransferProgress& t :
         read_transfer_progress(paths, platform::file_clock_now_ns(), kTransfersShown)) {
        transfers.push_back(transfer_json(t));
    }
    out["transfers"] = std::move(transfers);
    return out;
}

std::string dump_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace qorvex::web
