#pragma once

// A connection to the database of a connection string (see connection_string.h): SQLite for a
// file path, PostgreSQL for libpq's forms. Statements carry named parameters (":NAME") and every
// value travels apart from the statement's text.
//
// One thread at a time uses a connection. Nothing here raises: failures come back as false with
// the database's message.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transports/database/connection_string.h"
#include "transports/database/sql_value.h"

namespace qorvex::transports {

class SqlBackend;

class SqlConnection {
public:
    SqlConnection();
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Closes any open connection and opens the one the string names ("FILE NAME=": the one the
    // data-link file holds, see data_link.h, its places filled with the user and password). The
    // user and password, when the user is not empty, are handed to the database as such (SQLite
    // has none and ignores them).
    bool Open(const std::string& connection_string, const std::string& user,
              const std::string& password, std::string& error);
    void Close();
    // Open, and not known to be lost.
    bool Connected() const;
    DatabaseKind Kind() const { return kind_; }

    // Runs one statement. A query fills rows (at most max_rows rows when that is above 0);
    // other statements give the number of rows they changed in affected.
    bool Execute(const std::string& sql, const std::vector<SqlParam>& params, SqlRows* rows,
                 std::int64_t* affected, std::string& error, int max_rows = 0);

private:
    std::unique_ptr<SqlBackend> backend_;
    DatabaseKind kind_ = DatabaseKind::sqlite;
};

} // namespace qorvex::transports
