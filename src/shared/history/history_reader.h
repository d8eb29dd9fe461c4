#pragma once

// The reading side of the transfer history: the database the agent keeps in its data folder,
// one row per audit line. Readers (qorvex history, qorvex status, the web console) open it
// read-only; with the write-ahead log a reader never blocks the agent's writer, nor the writer
// a reader, and a reader sees the rows committed when its query began.
//
// Not thread-safe: one HistoryReader per thread (opening one is cheap).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorvex::history {

// One file handled: the fields of its audit line (docs/audit.md). Text fields the line did not
// have are empty, numbers it did not have are -1 (size, isn, control, duration_ms).
struct HistoryRecord {
    std::int64_t id = 0;      // grows with every row written; stable across queries
    std::int64_t time_ms = 0; // when the line was written, ms since the Unix epoch (UTC)
    std::string task;         // task key; empty for loose requests and table uploads
    std::string kind;         // session kind: TrUplEsp, TrEntrad, TrUplGen, TrDownloadsFTP, ...
    std::string op;           // upload, download, mark, remove
    std::string file;         // local path
    std::string name;         // the file's name: the last component of file
    std::int64_t isn = -1;
    std::int64_t control = -1;
    std::string context;
    std::string sender;
    std::string recipient;
    std::int64_t size = -1;
    std::string sha256;
    std::int64_t duration_ms = -1;
    int code = 0;       // 0 for success, else a code of the error table
    std::string reason; // for a code other than 0
    std::string after;  // what was done with the local file afterwards (docs/audit.md)
    std::string peer;   // FTP, FTPS, SFTP kinds: "protocol://user@server:port"; else empty
    std::string remote; // FTP, FTPS, SFTP kinds: the remote path
};

struct HistoryFilter {
    std::string task = {}; // exact task key; empty: any
    std::string kind = {}; // exact session kind; empty: any
    // The file, as a folder scan's mask (shared/file_mask.h): letter case ignored, "*" and "?"
    // wildcards, "[" itself. Matched against the file's name, or against the whole path when the
    // pattern holds a "/". Empty: any file.
    std::string file_pattern = {};
    std::optional<std::int64_t> since_ms = {}; // rows at or after, ms since the Unix epoch
    std::optional<std::int64_t> until_ms = {}; // rows before
    bool errors_only = false;                  // code other than 0
};

// Per session kind, of the rows a filter matches: the files done (code 0) and their bytes, and
// the failures.
struct HistoryTotals {
    std::string kind;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t errors = 0;
};

enum class HistoryOpen {
    ok,
    missing, // no history yet
    unsafe,  // a link, not a regular file, or another user's file: not opened
    failed,  // could not be opened or is not a history database: error() tells why
};

class HistoryReader {
public:
    HistoryReader();
    ~HistoryReader();
    HistoryReader(HistoryReader&&) noexcept;
    HistoryReader& operator=(HistoryReader&&) noexcept;
    HistoryReader(const HistoryReader&) = delete;
    HistoryReader& operator=(const HistoryReader&) = delete;

    // Opens the database file read-only (history_path() gives the agent's). Never creates it.
    HistoryOpen open(const std::string& path);
    bool is_open() const;
    // Why the last open or query failed.
    const std::string& error() const;

    // Newest first (by time, then id), at most limit rows after skipping offset. nullopt when
    // the query failed (error() tells why), an empty vector when nothing matched.
    std::optional<std::vector<HistoryRecord>>
    query(const HistoryFilter& filter, std::int64_t limit = 100, std::int64_t offset = 0);
    // The same rows handed to each_row one at a time as they are read, for outputs too large to
    // hold (limit -1: all); each_row returns false to stop. False when the query failed.
    bool for_each(const HistoryFilter& filter, std::int64_t limit, std::int64_t offset,
                  const std::function<bool(const HistoryRecord&)>& each_row);
    // How many rows the filter matches; nullopt when the query failed.
    std::optional<std::int64_t> count(const HistoryFilter& filter);
    // Totals per kind (errors_only ignored), in the order of the kinds' names.
    std::optional<std::vector<HistoryTotals>> totals_by_kind(const HistoryFilter& filter);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The history database in a data folder ("<data folder>/Historico.db").
std::string history_path(const std::string& data_folder);

} // namespace qorvex::history
