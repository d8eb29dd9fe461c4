#pragma once

// TCustomSqlQuery: the agent's query over a database connection. The statement's text names its
// parameters (":NAME") and their values travel apart from it. A query's rows are read in full
// when it opens (the rows of one activation's selection), so the same connection can update
// them while they are walked.

#include <cstdint>
#include <string>
#include <vector>

#include "transports/database/sql_connection.h"

namespace qorvex::agent {

class TCustomSqlQuery {
public:
    // The connection the query runs on (not owned).
    transports::SqlConnection* DataBaseName = nullptr;
    std::string SQL;
    std::vector<transports::SqlParam> Params;
    // Kept for the callers that set them: rows are always read in full, read-only, and updates
    // go through statements of their own.
    bool RequestLive = false;
    bool Unidirectional = false;
    bool CacheBlobs = true;
    // At most this many rows are read; 0 reads them all.
    int MaxRecords = 0;

    // The parameter of that name (letter case ignored), added as NULL when missing.
    transports::SqlValue& ParamByName(const std::string& name);

    // Runs SQL as a query and stands on its first row. False with the database's message.
    bool Open(std::string& error);
    // Runs SQL as a statement without rows; RowsAffected tells how many it changed.
    bool ExecSQL(std::string& error);
    // Forgets the rows. Never fails.
    void Close() noexcept;

    bool Active() const { return active_; }
    bool Eof() const { return !active_ || row_ >= rows_.rows.size(); }
    void Next() { ++row_; }
    std::int64_t RowsAffected() const { return affected_; }
    const std::vector<std::string>& FieldNames() const { return rows_.columns; }
    bool HasField(const std::string& name) const { return rows_.column(name) >= 0; }
    // The current row's value of the column (letter case ignored); throws std::out_of_range
    // when the query has no such column or no current row.
    const transports::SqlValue& FieldByName(const std::string& name) const;
    std::string AsString(const std::string& name) const;
    // 0 for NULL and for values that are not whole numbers.
    std::int64_t AsInteger(const std::string& name) const;

private:
    transports::SqlRows rows_;
    std::size_t row_ = 0;
    bool active_ = false;
    std::int64_t affected_ = 0;
};

} // namespace qorvex::agent
