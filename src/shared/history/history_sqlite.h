#pragma once

// The little of SQLite the history needs: a connection and a statement that close themselves.
// Every outside value is bound, never spliced into a statement's text.

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

namespace qorvex::history {

using SqlValue = std::variant<std::int64_t, std::string>;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // flags as sqlite3_open_v2's; symbolic links are never followed. The connection knows the
    // fold functions of history_fold.h. False with error() set.
    bool open(const std::string& path, int flags);
    bool is_open() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    void close();
    // Runs statements without results; false with error() set.
    bool exec(const std::string& sql);
    // The first column of the first row of sql as an integer, or nullopt-like -1 on failure.
    std::int64_t integer(const std::string& sql);
    const std::string& error() const { return error_; }
    void set_error(const std::string& what);

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

class Statement {
public:
    Statement(Connection& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    void bind(int index, const SqlValue& value);
    void bind_all(const std::vector<SqlValue>& values);
    // Binds NULL for a missing value: an empty text or a negative number.
    void bind_text_or_null(int index, const std::string& value);
    void bind_integer_or_null(int index, std::int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code (then the connection's error() is set).
    int step();
    bool reset();
    // A NULL column reads as -1 and as an empty text.
    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace qorvex::history
