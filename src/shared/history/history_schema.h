#pragma once

// The history database's layout, shared by its writer and its readers.

#include <cstdint>

namespace qorvex::history {

// Set in the database header, so a reader tells a history from any other SQLite file.
inline constexpr std::int64_t kApplicationId = 0x51485354;
// 2: name_upper and file_upper, the name and path folded as the file filter compares them.
inline constexpr std::int64_t kSchemaVersion = 2;

// The columns a reader selects, in HistoryRecord's order.
inline constexpr const char* kColumns =
    "id, time_ms, task, kind, op, file, name, isn, control, context, sender, recipient, size, "
    "sha256, duration_ms, code, reason, after_op, peer, remote";

// Indexes serve the questions asked most: the newest rows, a task, a file by its name or path
// (kCreateFolded).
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
    remote TEXT,
    name_upper TEXT,
    file_upper TEXT);
CREATE INDEX IF NOT EXISTS history_time ON history(time_ms);
CREATE INDEX IF NOT EXISTS history_task ON history(task, time_ms);
)";

// A history of the first layout gets the folded columns, filled from its rows in the writer's
// opening transaction; readers of a history not yet brought up to date fold row by row.
inline constexpr const char* kAddFolded = R"(
ALTER TABLE history ADD COLUMN name_upper TEXT;
ALTER TABLE history ADD COLUMN file_upper TEXT;
UPDATE history SET name_upper = qorvex_fold(name), file_upper = qorvex_fold(file);
)";

// 1 when the history has the folded columns, else 0.
inline constexpr const char* kHasFolded =
    "SELECT count(*) FROM pragma_table_info('history') WHERE name = 'name_upper'";

// The filter asks only for the folded forms, so the first layout's indexes of name and path
// would only cost every row two more pages to write.
inline constexpr const char* kCreateFolded = R"(
CREATE INDEX IF NOT EXISTS history_name_upper ON history(name_upper, time_ms);
CREATE INDEX IF NOT EXISTS history_file_upper ON history(file_upper, time_ms);
DROP INDEX IF EXISTS history_name;
DROP INDEX IF EXISTS history_file;
)";

} // namespace qorvex::history
