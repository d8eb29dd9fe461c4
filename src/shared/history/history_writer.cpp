#include "shared/history/history_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/owner_only.h"
#include "platform/untrusted_file.h"
#include "shared/history/history_fold.h"
#include "shared/history/history_schema.h"

namespace qorvex::history {

namespace {

// Rows removed per statement: a batch holds the write lock for milliseconds, so a file's row
// waits at most that long behind a large pruning.
constexpr std::int64_t kBatch = 5000;
// Pruning by size goes this far below the limit, so the next rows do not start it again.
constexpr double kSizeMargin = 0.9;
constexpr std::int64_t kMaxAgeDays = 1'000'000;
// Pages given back to the file system per step, each under the writers' lock.
constexpr int kVacuumPages = 512;

std::string name_of(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A file of the database that is there must be a regular file of ours alone; one that is not
// there yet is made by SQLite with the database file's mode.
std::string refusal(const std::string& path) {
    platform::FileIdentity identity;
    int error_code = 0;
    switch (platform::entry_identity(path, identity, &error_code)) {
    case platform::UntrustedStatus::missing:
        return {};
    case platform::UntrustedStatus::link:
        return path + " is a symbolic link";
    case platform::UntrustedStatus::not_regular:
        return path + " is not a regular file";
    case platform::UntrustedStatus::ok:
        if (!platform::owned_by_this_user(path)) {
            return path + " belongs to another user";
        }
        if (const int failed = platform::restrict_to_owner(path); failed != 0) {
            return path + ": " + std::strerror(failed);
        }
        return {};
    default:
        return path + ": " + std::strerror(error_code);
    }
}

// The database file made empty and owner-only before SQLite opens it, so that neither it nor the
// log files SQLite makes beside it are ever readable by others, whatever the umask.
std::string create_private(const std::string& path) {
    platform::UntrustedStatus status{};
    int error_code = 0;
    std::FILE* file = platform::open_for_writing_no_follow(path, platform::WriteMode::keep_contents,
                                                           status, &error_code);
    if (file == nullptr) {
        return path + ": " + (error_code != 0 ? std::strerror(error_code) : "refused");
    }
    std::fclose(file);
    const int failed = platform::restrict_to_owner(path);
    return failed == 0 ? std::string() : path + ": " + std::strerror(failed);
}

} // namespace

bool HistoryWriter::open(const std::string& path) {
    std::lock_guard lock(mutex_);
    db_.close();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (std::string why = refusal(path + suffix); !why.empty()) {
            db_.set_error(why);
            return false;
        }
    }
    if (std::string why = create_private(path); !why.empty()) {
        db_.set_error(why);
        return false;
    }
    if (!db_.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX)) {
        return false;
    }
    sqlite3_busy_timeout(db_.handle(), 5000);
    const std::int64_t application = db_.integer("PRAGMA application_id");
    const std::int64_t tables = db_.integer("SELECT count(*) FROM sqlite_schema");
    if (application != kApplicationId && tables != 0) {
        db_.set_error(path + " is not a transfer history");
        db_.close();
        return false;
    }
    // Incremental vacuum must be chosen before the first table; it lets a pruning shrink the file.
    const bool ready = (tables != 0 || db_.exec("PRAGMA auto_vacuum=INCREMENTAL")) &&
                       db_.exec("PRAGMA journal_mode=WAL") &&
                       db_.exec("PRAGMA synchronous=NORMAL") &&
                       db_.exec("PRAGMA journal_size_limit=16777216") && db_.exec(kCreate) &&
                       add_folded_columns() && db_.exec(kCreateFolded) &&
                       db_.exec("PRAGMA application_id=" + std::to_string(kApplicationId)) &&
                       db_.exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    if (!ready) {
        const std::string why = db_.error();
        db_.close();
        db_.set_error(path + ": " + why);
        return false;
    }
    return true;
}

// Filling a large history takes seconds, once; in one transaction, so a reader sees either the
// first layout or the whole of the second.
bool HistoryWriter::add_folded_columns() {
    if (db_.integer(kHasFolded) != 0) {
        return true;
    }
    if (!db_.exec("BEGIN IMMEDIATE")) {
        return false;
    }
    if (!db_.exec(kAddFolded) || !db_.exec("COMMIT")) {
        const std::string why = db_.error();
        db_.exec("ROLLBACK");
        db_.set_error(why);
        return false;
    }
    return true;
}

bool HistoryWriter::is_open() const {
    std::lock_guard lock(mutex_);
    return db_.is_open();
}

void HistoryWriter::close() {
    std::lock_guard lock(mutex_);
    db_.close();
}

std::string HistoryWriter::error() const {
    std::lock_guard lock(mutex_);
    return db_.error();
}

bool HistoryWriter::add(const HistoryRecord& r) {
    std::lock_guard lock(mutex_);
    if (!db_.is_open()) {
        db_.set_error("not open");
        return false;
    }
    Statement insert(db_, "INSERT INTO history(time_ms, task, kind, op, file, name, isn, control, "
                          "context, sender, recipient, size, sha256, duration_ms, code, reason, "
                          "after_op, peer, remote, name_upper, file_upper) "
                          "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!insert.ok()) {
        return false;
    }
    insert.bind(1, r.time_ms);
    insert.bind(2, r.task);
    insert.bind(3, r.kind);
    insert.bind(4, r.op);
    insert.bind(5, r.file);
    const std::string name = r.name.empty() ? name_of(r.file) : r.name;
    insert.bind(6, name);
    insert.bind_integer_or_null(7, r.isn);
    insert.bind_integer_or_null(8, r.control);
    insert.bind_text_or_null(9, r.context);
    insert.bind_text_or_null(10, r.sender);
    insert.bind_text_or_null(11, r.recipient);
    insert.bind_integer_or_null(12, r.size);
    insert.bind_text_or_null(13, r.sha256);
    insert.bind_integer_or_null(14, r.duration_ms);
    insert.bind(15, static_cast<std::int64_t>(r.code));
    insert.bind_text_or_null(16, r.reason);
    insert.bind_text_or_null(17, r.after);
    insert.bind_text_or_null(18, r.peer);
    insert.bind_text_or_null(19, r.remote);
    insert.bind(20, folded(name));
    insert.bind(21, folded(r.file));
    return insert.step() == SQLITE_DONE;
}

std::int64_t HistoryWriter::used_bytes() {
    std::lock_guard lock(mutex_);
    if (!db_.is_open()) {
        return -1;
    }
    return (db_.integer("PRAGMA page_count") - db_.integer("PRAGMA freelist_count")) *
           db_.integer("PRAGMA page_size");
}

bool HistoryWriter::delete_batch(const char* sql, std::int64_t bound, std::int64_t& removed) {
    std::lock_guard lock(mutex_);
    if (!db_.is_open()) {
        return false;
    }
    Statement batch(db_, sql);
    batch.bind(1, bound);
    if (batch.step() != SQLITE_DONE) {
        return false;
    }
    removed = sqlite3_changes64(db_.handle());
    return true;
}

PruneResult HistoryWriter::prune(const HistoryLimits& limits, std::int64_t now_ms,
                                 std::chrono::milliseconds allowed) {
    const auto until = std::chrono::steady_clock::now() + allowed;
    const auto out_of_time = [&until] { return std::chrono::steady_clock::now() >= until; };
    PruneResult result;
    std::int64_t removed = 0;
    // Beyond kMaxAgeDays an age limit removes nothing a clock can date.
    if (limits.max_age_days > 0 && limits.max_age_days <= kMaxAgeDays) {
        const std::int64_t cutoff = now_ms - limits.max_age_days * 86'400'000;
        do {
            if (out_of_time()) {
                result.complete = false;
                break;
            }
            if (!delete_batch("DELETE FROM history WHERE id IN (SELECT id FROM history WHERE "
                              "time_ms < ?1 LIMIT 5000)",
                              cutoff, removed)) {
                return result;
            }
            result.removed += removed;
        } while (removed > 0);
    }
    const std::int64_t used = limits.max_bytes > 0 && result.complete ? used_bytes() : 0;
    if (used > limits.max_bytes) {
        std::int64_t rows = 0;
        {
            std::lock_guard lock(mutex_);
            rows = db_.integer("SELECT count(*) FROM history");
        }
        // Rows are much of a size, so the share to remove is the share of bytes above the
        // margin.
        auto excess = static_cast<std::int64_t>(std::ceil(
            static_cast<double>(rows) * (1.0 - kSizeMargin * static_cast<double>(limits.max_bytes) /
                                                   static_cast<double>(used))));
        while (excess > 0) {
            if (out_of_time()) {
                result.complete = false;
                break;
            }
            if (!delete_batch("DELETE FROM history WHERE id IN (SELECT id FROM history "
                              "ORDER BY time_ms, id LIMIT ?1)",
                              std::min(excess, kBatch), removed)) {
                return result;
            }
            result.removed += removed;
            excess = removed == 0 ? 0 : excess - removed;
        }
    }
    // The freed pages go back to the file system a slice at a time; what is left stays free
    // inside the file for the next rows, or for the next pruning to give back.
    while (!out_of_time()) {
        std::lock_guard lock(mutex_);
        if (!db_.is_open() || db_.integer("PRAGMA freelist_count") <= 0) {
            break;
        }
        if (!db_.exec("PRAGMA incremental_vacuum(" + std::to_string(kVacuumPages) + ")")) {
            return result;
        }
    }
    std::lock_guard lock(mutex_);
    if (!db_.is_open()) {
        return result;
    }
    // Passive: a reader in the middle of a query is never waited for; the log is cut back to
    // its size limit once a later checkpoint finds it wholly copied.
    db_.exec("PRAGMA wal_checkpoint(PASSIVE)");
    result.ok = true;
    return result;
}

} // namespace qorvex::history
