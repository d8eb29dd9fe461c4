#pragma once

// What each database behind SqlConnection does; only sql_connection.cpp and the two backends
// see this.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transports/database/sql_value.h"

namespace qorvex::transports {

struct SqlOutcome {
    bool ok = false;
    std::string error;
    SqlRows rows;              // the rows of a query (at most max_rows when that is above 0)
    std::int64_t affected = 0; // rows changed by an insert, update or delete
};

class SqlBackend {
public:
    virtual ~SqlBackend() = default;
    // One statement with its parameters already numbered.
    virtual SqlOutcome run(const std::string& sql, const std::vector<SqlValue>& values,
                           int max_rows) = 0;
    // False once the connection is known to be lost.
    virtual bool alive() const = 0;
    // The character of the numbered placeholders ("$1" or "?1").
    virtual char marker() const = 0;
};

// Each returns nullptr with the reason in error when the database cannot be reached.
std::unique_ptr<SqlBackend> open_sqlite(const std::string& path, std::string& error);
// user and password empty: those of the string (or libpq's defaults) apply.
std::unique_ptr<SqlBackend> open_postgres(const std::string& connection_string,
                                          const std::string& user, const std::string& password,
                                          std::string& error);

} // namespace qorvex::transports
