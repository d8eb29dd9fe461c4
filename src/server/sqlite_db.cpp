/*
 * Wraps one SQLite connection and keeps its prepared statements for reuse. A Statement takes a
 * prepared statement for its SQL text from the Database, binds, steps and reads columns, and gives
 * it back when destroyed, so it must not outlive the Database. If preparing fails the Statement
 * holds null, and step reports that as SQLITE_ERROR.
 */
#include "server/sqlite_db.h"

#include <filesystem>

#include "platform/owner_only.h"
#include "server/log.h"
#include "server/service_metrics.h"

namespace qorvex::server {

namespace {

// Statement texts built from filters vary; past this many the extra ones are not kept.
constexpr std::size_t max_cached_statements = 128;

} // namespace

Statement::Statement(Database& db, std::string sql)
    : db_(db), sql_(std::move(sql)), stmt_(db_.take_statement(sql_)) {}

Statement::~Statement() {
    if (stmt_ != nullptr) {
        db_.give_back(sql_, stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so value may go away before the step.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind_all(const std::vector<SqlValue>& values) {
    // SQLite numbers parameters from 1, while the columns read by integer and text start at 0.
    int index = 1;
    for (const auto& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            bind(index++, *i);
        } else {
            bind(index++, std::get<std::string>(v));
        }
    }
    return *this;
}

// Each call records one duration, so reading three rows to the end records four.
int Statement::step() {
    const auto began = std::chrono::steady_clock::now();
    const int rc = stmt_ == nullptr ? SQLITE_ERROR : sqlite3_step(stmt_);
    service_metrics().database(seconds_since(began));
    // A constraint refused is an answer (a duplicate), not a failing database.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && (rc & 0xff) != SQLITE_CONSTRAINT) {
        service_metrics().database_failed();
    }
    return rc;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
    // The text is asked for before its length, because that call may convert the value and so
    // change the byte count. A NULL column becomes an empty string.
    const auto* p = sqlite3_column_text(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    return p == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

Database::Database(const std::string& path) {
    // The store is the owner's alone whatever the umask; older stores are narrowed here. The
    // folder first, so the file is never reachable while it is still wider. SQLite gives its
    // -wal and -shm files the database file's mode.
    platform::restrict_to_owner(std::filesystem::path(path).parent_path().string());
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        log_line("cannot open database " + path + ": " +
                 (db_ ? sqlite3_errmsg(db_) : "out of memory"));
        // SQLite may hand out a handle even when opening fails; it has to be closed, but only
        // after its message has been read.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        platform::restrict_to_owner(path + suffix);
    }
    sqlite3_busy_timeout(db_, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    // SQLite keeps this setting per connection, so it is made at each open.
    exec("PRAGMA foreign_keys=ON");
}

Database::~Database() {
    for (auto& [sql, stmt] : idle_) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db_);
}

sqlite3_stmt* Database::take_statement(const std::string& sql) {
    // Taken out of idle_ while in use, so two live Statements with the same SQL never share a
    // cursor; the second prepares its own.
    if (auto it = idle_.find(sql); it != idle_.end()) {
        sqlite3_stmt* stmt = it->second;
        idle_.erase(it);
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        log_line("sqlite prepare failed: " + std::string(sqlite3_errmsg(db_)));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void Database::give_back(const std::string& sql, sqlite3_stmt* stmt) {
    // Reset ends the statement's part in any transaction, as finalising did.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // When two statements of the same text come back, the first is kept and the second finalised.
    if (idle_.size() >= max_cached_statements || idle_.count(sql) > 0) {
        sqlite3_finalize(stmt);
        return;
    }
    idle_.emplace(sql, stmt);
}

bool Database::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        service_metrics().database_failed();
        log_line("sqlite: " + std::string(error ? error : "error"));
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Belongs to the connection, so read it before another insert runs there.
std::int64_t Database::last_insert_id() {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() {
    return sqlite3_changes(db_);
}

} // namespace qorvex::server
