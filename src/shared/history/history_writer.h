#pragma once

// The writing side of the transfer history: the agent alone writes it, one row per audit line.
// Rows are committed one by one without waiting for the disk (write-ahead log, synchronous
// NORMAL): a crash of the process loses nothing committed, a power cut at most the last rows,
// and the database stays readable either way.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "shared/history/history_reader.h"
#include "shared/history/history_sqlite.h"

namespace qorvex::history {

// 0 for either means no limit of that kind.
struct HistoryLimits {
    std::int64_t max_age_days = 90;
    std::int64_t max_bytes = 256LL * 1024 * 1024;
};

// What a pruning did.
struct PruneResult {
    bool ok = false;
    std::int64_t removed = 0;
    bool complete = true; // false: the time allowed ran out first; the next pruning goes on
};

// Thread-safe: the session threads add rows while the upkeep prunes.
class HistoryWriter {
public:
    // Opens the database at path, creating it (owner-only) when missing. Refused when the file,
    // its write-ahead log or its shared-memory file is a link, not a regular file or another
    // user's, or when it is some other database. False with error() set.
    bool open(const std::string& path);
    bool is_open() const;
    // Closing copies the log into the file and removes it.
    void close();
    // One row; its name is taken from its file. False with error() set.
    bool add(const HistoryRecord& record);
    // Removes rows written before now_ms less the age limit, then the oldest rows while the
    // rows take more than the size limit, a batch at a time so that writers wait little, and
    // gives the freed pages back to the file system, for about `allowed` at most: the agent's
    // upkeep runs on its main loop, which must go on signalling that the agent lives.
    PruneResult prune(const HistoryLimits& limits, std::int64_t now_ms,
                      std::chrono::milliseconds allowed = std::chrono::seconds(2));
    // The bytes the rows take (pages in use); -1 when not open.
    std::int64_t used_bytes();
    std::string error() const;

private:
    // Brings a history of the first layout up to date; called with mutex_ held.
    bool add_folded_columns();
    bool delete_batch(const char* sql, std::int64_t bound, std::int64_t& removed);
    mutable std::mutex mutex_;
    Connection db_;
};

} // namespace qorvex::history
