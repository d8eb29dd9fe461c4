#include "shared/history/history_reader.h"

#include <cstring>

#include "platform/owner_only.h"
#include "platform/untrusted_file.h"
#include "shared/history/history_fold.h"
#include "shared/history/history_schema.h"
#include "shared/history/history_sqlite.h"

namespace qorvex::history {

namespace {

struct Where {
    std::string sql;
    std::vector<SqlValue> values;

    void add(const std::string& condition, SqlValue value) {
        sql += (sql.empty() ? " WHERE " : " AND ") + condition;
        values.push_back(std::move(value));
    }
};

// The file filter is a folder scan's mask. A plain name is a folded equality; a pattern is a range
// of the folded column that its literal start allows, so an index finds the rows, then the
// pattern itself on the index entries in the range. Beyond the plain wildcards only a mask ending
// in "." or ".*" has rules of its own, and only it needs the mask's own code; GLOB, case-bound,
// on the folded forms is the plain wildcard match. A history not yet brought up to date folds row
// by row.
void add_file_filter(Where& where, const std::string& pattern, bool folded_columns) {
    const bool whole_path = pattern.find('/') != std::string::npos;
    const std::string original = whole_path ? "file" : "name";
    const std::string column =
        folded_columns ? original + "_upper" : "qorvex_fold(" + original + ")";
    const bool rules_of_its_own =
        pattern.back() == '.' || (pattern.size() >= 2 && pattern.ends_with(".*"));
    if (pattern.find_first_of("*?") == std::string::npos && !rules_of_its_own) {
        where.add(column + " = ?", folded(pattern));
        return;
    }
    const std::string prefix = folded_prefix(pattern);
    if (!prefix.empty()) {
        where.add(column + " >= ?", prefix);
        if (const std::string after = after_prefix(prefix); !after.empty()) {
            where.add(column + " < ?", after);
        }
    }
    if (rules_of_its_own) {
        where.add("qorvex_mask(" + column + ", ?)", pattern);
    } else {
        where.add(column + " GLOB ?", folded_glob(pattern));
    }
}

Where where_of(const HistoryFilter& filter, bool with_errors, bool folded_columns) {
    Where where;
    if (!filter.task.empty()) {
        where.add("task = ?", filter.task);
    }
    if (!filter.kind.empty()) {
        where.add("kind = ?", filter.kind);
    }
    if (!filter.file_pattern.empty()) {
        add_file_filter(where, filter.file_pattern, folded_columns);
    }
    if (filter.since_ms) {
        where.add("time_ms >= ?", *filter.since_ms);
    }
    if (filter.until_ms) {
        where.add("time_ms < ?", *filter.until_ms);
    }
    if (with_errors && filter.errors_only) {
        where.sql += where.sql.empty() ? " WHERE code <> 0" : " AND code <> 0";
    }
    return where;
}

HistoryRecord record_of(const Statement& row) {
    HistoryRecord r;
    r.id = row.integer(0);
    r.time_ms = row.integer(1);
    r.task = row.text(2);
    r.kind = row.text(3);
    r.op = row.text(4);
    r.file = row.text(5);
    r.name = row.text(6);
    r.isn = row.integer(7);
    r.control = row.integer(8);
    r.context = row.text(9);
    r.sender = row.text(10);
    r.recipient = row.text(11);
    r.size = row.integer(12);
    r.sha256 = row.text(13);
    r.duration_ms = row.integer(14);
    r.code = static_cast<int>(row.integer(15));
    r.reason = row.text(16);
    r.after = row.text(17);
    r.peer = row.text(18);
    r.remote = row.text(19);
    return r;
}

} // namespace

struct HistoryReader::State {
    Connection db;
    std::string error;
    bool folded_columns = false;
};

HistoryReader::HistoryReader() : state_(std::make_unique<State>()) {}
HistoryReader::~HistoryReader() = default;
HistoryReader::HistoryReader(HistoryReader&&) noexcept = default;
HistoryReader& HistoryReader::operator=(HistoryReader&&) noexcept = default;

bool HistoryReader::is_open() const {
    return state_->db.is_open();
}

const std::string& HistoryReader::error() const {
    return state_->error;
}

HistoryOpen HistoryReader::open(const std::string& path) {
    state_->db.close();
    state_->error.clear();
    platform::FileIdentity identity;
    int error_code = 0;
    switch (platform::entry_identity(path, identity, &error_code)) {
    case platform::UntrustedStatus::ok:
        break;
    case platform::UntrustedStatus::missing:
        state_->error = path + ": no history yet";
        return HistoryOpen::missing;
    case platform::UntrustedStatus::link:
        state_->error = path + " is a symbolic link";
        return HistoryOpen::unsafe;
    case platform::UntrustedStatus::not_regular:
        state_->error = path + " is not a regular file";
        return HistoryOpen::unsafe;
    default:
        state_->error = path + ": " + std::strerror(error_code);
        return HistoryOpen::failed;
    }
    // Rows anyone could have written tell nothing about what the agent did.
    if (platform::others_may_write(path)) {
        state_->error = path + " may be written by other users";
        return HistoryOpen::unsafe;
    }
    if (!state_->db.open(path, SQLITE_OPEN_READONLY)) {
        state_->error = path + ": " + state_->db.error();
        return HistoryOpen::failed;
    }
    sqlite3_busy_timeout(state_->db.handle(), 2000);
    if (state_->db.integer("PRAGMA application_id") != kApplicationId) {
        state_->error = path + " is not a transfer history" +
                        (state_->db.error().empty() ? "" : ": " + state_->db.error());
        state_->db.close();
        return HistoryOpen::failed;
    }
    state_->folded_columns = state_->db.integer(kHasFolded) > 0;
    return HistoryOpen::ok;
}

std::optional<std::vector<HistoryRecord>>
HistoryReader::query(const HistoryFilter& filter, std::int64_t limit, std::int64_t offset) {
    std::vector<HistoryRecord> records;
    if (!for_each(filter, limit, offset, [&records](const HistoryRecord& r) {
            records.push_back(r);
            return true;
        })) {
        return std::nullopt;
    }
    return records;
}

bool HistoryReader::for_each(const HistoryFilter& filter, std::int64_t limit, std::int64_t offset,
                             const std::function<bool(const HistoryRecord&)>& each_row) {
    const Where where = where_of(filter, true, state_->folded_columns);
    Statement rows(state_->db, std::string("SELECT ") + kColumns + " FROM history" + where.sql +
                                   " ORDER BY time_ms DESC, id DESC LIMIT ? OFFSET ?");
    if (!rows.ok()) {
        state_->error = state_->db.error();
        return false;
    }
    rows.bind_all(where.values);
    const int next = static_cast<int>(where.values.size()) + 1;
    rows.bind(next, limit < 0 ? std::int64_t{-1} : limit);
    rows.bind(next + 1, offset < 0 ? std::int64_t{0} : offset);
    int rc = 0;
    while ((rc = rows.step()) == SQLITE_ROW) {
        if (!each_row(record_of(rows))) {
            return true;
        }
    }
    if (rc != SQLITE_DONE) {
        state_->error = state_->db.error();
        return false;
    }
    return true;
}

std::optional<std::int64_t> HistoryReader::count(const HistoryFilter& filter) {
    const Where where = where_of(filter, true, state_->folded_columns);
    Statement rows(state_->db, "SELECT count(*) FROM history" + where.sql);
    rows.bind_all(where.values);
    if (rows.step() != SQLITE_ROW) {
        state_->error = state_->db.error();
        return std::nullopt;
    }
    return rows.integer(0);
}

std::optional<std::vector<HistoryTotals>>
HistoryReader::totals_by_kind(const HistoryFilter& filter) {
    const Where where = where_of(filter, false, state_->folded_columns);
    // Marks and removals move no file: only uploads and downloads count as files done.
    Statement rows(state_->db, "SELECT kind, "
                               "sum(code = 0 AND op IN ('upload', 'download')), "
                               "sum(CASE WHEN code = 0 AND op IN ('upload', 'download') "
                               "THEN coalesce(size, 0) ELSE 0 END), "
                               "sum(code <> 0) FROM history" +
                                   where.sql + " GROUP BY kind ORDER BY kind");
    rows.bind_all(where.values);
    std::vector<HistoryTotals> totals;
    int rc = 0;
    while ((rc = rows.step()) == SQLITE_ROW) {
        totals.push_back({rows.text(0), rows.integer(1), rows.integer(2), rows.integer(3)});
    }
    if (rc != SQLITE_DONE) {
        state_->error = state_->db.error();
        return std::nullopt;
    }
    return totals;
}

std::string history_path(const std::string& data_folder) {
    if (!data_folder.empty() && data_folder.back() != '/') {
        return data_folder + "/Historico.db";
    }
    return data_folder + "Historico.db";
}

} // namespace qorvex::history
