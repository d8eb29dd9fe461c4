#pragma once

// What an agent data folder says about the agent and each session kind, read from the files the
// monitoring programs read plus the kinds' switches and activation windows from the agent's
// configuration. `qorvex status` prints it; the web console serves it. Reads and creates nothing
// else, and keeps no secret of the configuration.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/core/config/general_types.h"
#include "shared/history/history_reader.h"
#include "shared/status_reading.h"
#include "shared/transfer_progress.h"

namespace qorvex::agent {

// The one state a display shows for a kind, the first that holds in this order.
enum class KindState {
    cannot_read,    // a status file exists but cannot be read (not a file, too large, I/O)
    no_permission,  // this user may not read it, or a folder on its way
    off,            // switched off in the configuration
    missing,        // no status file yet: the agent never ran this kind here
    agent_dead,     // no fresh activity tick
    running,        // preparing, processing or finishing an activation
    outside_window, // idle, and its activation window is closed now
    idle,
};

// "running", "idle", ... (for programs) and its Portuguese text (for people).
const char* kind_state_name(KindState state);
const char* kind_state_text(KindState state);

struct KindStatus {
    std::string name;    // the session folder's name without ".tty" ("TrEntrad")
    std::string caption; // "Caption" of the status file, or the kind's own
    bool enabled = false;
    bool in_window = false;
    int signal = 0;              // "Sinalizacao"
    std::string last_activation; // empty: none since the status root was made
    std::string text;            // "StatusBar"
    bool failing = false;        // enabled and its status text is an error line
    std::string read_error;
    KindState state = KindState::missing;
    history::HistoryTotals today;            // files, bytes and failures since local midnight
    std::vector<TransferProgress> transfers; // under way, when they can only be this kind's
};

struct StatusSnapshot {
    std::string data_folder;
    std::string status_root;
    AgentLiveness liveness;
    std::string config_error;
    std::array<KindStatus, kSessionKinds> kinds;
    std::vector<TransferProgress> transfers; // every transfer under way, of any kind
    std::string history_error;               // the history exists but cannot be read
};

// A read outcome that is neither "read" nor "missing".
bool bad_outcome(StatusReadOutcome outcome);

// data_folder ends with "/"; status_root empty: the agent's (data folder + "Qorvex.fms").
StatusSnapshot read_status_snapshot(const std::string& data_folder, const std::string& status_root,
                                    std::uint64_t now_tick);

// The transfers under way (the progress files) and each kind's figures of today (the history),
// added to a snapshot by a reader that shows them; the web console reads the progress files
// itself at its own bound and shows no daily figures, so its every refresh need not pay for them.
void add_transfers_and_today(StatusSnapshot& snapshot);

// Whether a status text is an error line, as the sessions write them.
bool status_text_is_error(const std::string& text);

} // namespace qorvex::agent
