#pragma once

#include <cstdint>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qorvex::server {

using SqlValue = std::variant<std::int64_t, std::string>;

class Database;

// One prepared statement; every outside value is bound, never spliced into the text. The
// compiled statement comes from, and goes back to, its database's cache.
class Statement {
public:
    Statement(Database& db, std::string sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, const std::string& value);
    Statement& bind_all(const std::vector<SqlValue>& values);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    bool ok() const { return stmt_ != nullptr; }

private:
    Database& db_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    // Opens (creating) the file in WAL mode with a busy time-out, so the admin commands can
    // work beside a running server.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return db_ != nullptr; }
    sqlite3* handle() { return db_; }
    // A compiled statement for sql, from the cache or newly prepared (nullptr on failure).
    // Compiling costs more than running most of the service's statements, so each one is
    // compiled once and kept. Like the connection, used under its owner's lock.
    sqlite3_stmt* take_statement(const std::string& sql);
    // Returns a statement taken for sql, reset, to the cache.
    void give_back(const std::string& sql, sqlite3_stmt* stmt);
    bool exec(const std::string& sql);
    std::int64_t last_insert_id();
    int changes();

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> idle_;
};

} // namespace qorvex::server
