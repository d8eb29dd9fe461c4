#pragma once

// Reading what the agent publishes into its status root (Part of the panels' protocol: the
// monitoring file, each session's status file and event pieces) the way a reader must that does
// not trust who else could write there: only regular files are opened, every read is bounded, and
// what cannot be read says why, so a display can tell "no agent" from "not allowed to look".
// The monitoring window uses it, and so can any other reader of a status root.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/ini_document.h"

namespace qorvex {

enum class StatusReadOutcome {
    read,
    missing,     // the file does not exist (yet)
    denied,      // it exists but this user may not read it, or a folder on its way
    not_regular, // a FIFO, device, folder or anything else but a file
    too_large,   // larger than the reader's limit
    failed,      // any other error
};

// Status and monitoring files hold a few keys; anything larger is not the agent's.
inline constexpr std::size_t kStatusFileLimit = 64 * 1024;
// A piece holds the event lines of one publication.
inline constexpr std::size_t kStatusPieceLimit = 32 * 1024 * 1024;
// Longer event lines are cut for display: a megabyte-long line costs seconds per repaint.
inline constexpr std::size_t kDisplayLineLimit = 2000;

struct StatusRead {
    StatusReadOutcome outcome = StatusReadOutcome::missing;
    std::string text;  // the file's bytes when read
    std::string error; // "<file>: <reason>" unless read or missing
    bool ok() const { return outcome == StatusReadOutcome::read; }
};

StatusRead read_status_bytes(const std::string& file, std::size_t limit);

struct StatusIni {
    StatusReadOutcome outcome = StatusReadOutcome::missing;
    IniDocument document; // empty unless read
    std::string error;
};

// A status or monitoring file as an INI document (empty when missing or unreadable).
StatusIni read_status_ini(const std::string& file);

// What the monitoring file says about the agent: alive by the panels' rule on its
// "Monitor"/"GetTickCount", and the tick as read (0 for none or one from the future).
struct AgentLiveness {
    bool alive = false;
    std::uint64_t last_tick = 0;
    StatusReadOutcome outcome = StatusReadOutcome::missing;
    std::string error;
};
AgentLiveness read_agent_liveness(const std::string& monitor_file, std::uint64_t now_ms);

// The line cut to at most `limit` characters (UTF-8 aware), with " …" where it was cut.
std::string cut_display_line(std::string_view line, std::size_t limit = kDisplayLineLimit);

} // namespace qorvex
