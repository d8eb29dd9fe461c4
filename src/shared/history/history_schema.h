#pragma once

// The history database's layout, shared by its writer and its readers.

#include <cstdint>

namespace qorvex::history {

// Set in the database header, so a reader tells a history from any other SQLite file.
inline constexpr std::int64_t kApplicationId = 0x51485354;
inline constexpr std::int64_t kSchemaVersion = 1;

// The columns a reader selects, in HistoryRecord's order.
inline constexpr const char* kColumns =
    "id, time_ms, task, kind, op, file, name, isn, control, context, sender, recipient, size, "
    "sha256, duration_ms, code, reason, after_op, peer, remote";

// Indexes serve the questions asked most: the newest rows, a file by its name or path, a task.
// Each ends with time so that one of them gives a filtered page already in order.
inline constexpr const char* kCreate = R"(
CREATE TABLE IF NOT EXISTS history(
    id INTEGER PRIMARY KEY,
    time_ms INTEGER NOT NULL,
    task TEXT NOT NULL,
    kind TEXT NOT NULL,
    op TEXT NOT NULL,
    file TEXT NOT NULL,
    name TEXT NOT NULL,
    isn INTEGER,
    control INTEGER,
    context TEXT,
    sender TEXT,
    recipient TEXT,
    size INTEGER,
    sha256 TEXT,
    duration_ms INTEGER,
    code INTEGER NOT NULL,
    reason TEXT,
    after_op TEXT,
    peer TEXT,
    remote TEXT);
CREATE INDEX IF NOT EXISTS history_time ON history(time_ms);
CREATE INDEX IF NOT EXISTS history_name ON history(name, time_ms);
CREATE INDEX IF NOT EXISTS history_file ON history(file, time_ms);
CREATE INDEX IF NOT EXISTS history_task ON history(task, time_ms);
)";

} // namespace qorvex::history
