/*
 * Wraps an SQLite connection and its prepared statements so that both are released on destruction.
 * Connection owns the database handle and the last error text; a Statement keeps a reference to
 * its Connection and writes its own failures there, so the Connection must stay in place while the
 * Statement lives. Parameters are bound before the first step, and columns are read only after a
 * step that returned SQLITE_ROW.
 */
#include "shared/history/history_sqlite.h"

#include <utility>

#include "shared/history/history_fold.h"

namespace qorvex::history {

Connection::~Connection() {
    close();
}

// The source is left with a null handle, so its destructor closes nothing.
Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), error_(std::move(other.error_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Connection::open(const std::string& path, int flags) {
    close();
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // the text is copied before close() drops it.
        error_ = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    if (!add_fold_functions(db_)) {
        error_ = sqlite3_errmsg(db_);
        close();
        return false;
    }
    return true;
}

void Connection::close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Connection::exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = message != nullptr ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::int64_t Connection::integer(const std::string& sql) {
    Statement statement(*this, sql);
    // A failed query, a query without rows and a NULL all come out as -1.
    return statement.step() == SQLITE_ROW ? statement.integer(0) : -1;
}

void Connection::set_error(const std::string& what) {
    error_ = what;
}

Statement::Statement(Connection& db, const std::string& sql) : db_(db) {
    if (db_.handle() == nullptr) {
        db_.set_error("not open");
        return;
    }
    if (sqlite3_prepare_v2(db_.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt_,
                           nullptr) != SQLITE_OK) {
        db_.set_error(sqlite3_errmsg(db_.handle()));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const SqlValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(stmt_, index, *number);
    } else {
        const auto& text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the text, so a caller may bind a temporary, as the
        // writer does with folded names.
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
}

void Statement::bind_all(const std::vector<SqlValue>& values) {
    // Parameters count from 1, while result columns count from 0.
    int index = 1;
    for (const SqlValue& value : values) {
        bind(index++, value);
    }
}

void Statement::bind_text_or_null(int index, const std::string& value) {
    if (value.empty()) {
        sqlite3_bind_null(stmt_, index);
    } else {
        bind(index, value);
    }
}

void Statement::bind_integer_or_null(int index, std::int64_t value) {
    if (value < 0) {
        sqlite3_bind_null(stmt_, index);
    } else {
        sqlite3_bind_int64(stmt_, index, value);
    }
}

int Statement::step() {
    // The constructor has already recorded why preparing failed, so that error is left as it is.
    if (stmt_ == nullptr) {
        return SQLITE_MISUSE;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        db_.set_error(sqlite3_errmsg(db_.handle()));
    }
    return rc;
}

bool Statement::reset() {
    // sqlite3_reset repeats the error of a failed last step; this then returns false and the old
    // bindings remain.
    return stmt_ != nullptr && sqlite3_reset(stmt_) == SQLITE_OK &&
           sqlite3_clear_bindings(stmt_) == SQLITE_OK;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL ? -1
                                                             : sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    // Asked for after the text, because reading a column as text may convert it and change its
    // length.
    const int n = sqlite3_column_bytes(stmt_, column);
    return p == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

} // namespace qorvex::history
