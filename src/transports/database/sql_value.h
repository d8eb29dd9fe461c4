#pragma once

// Values that travel to and from a database: statement parameters and the columns of the rows a
// query returns, whatever the database behind them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/datetime.h"

namespace qorvex::transports {

// NULL, a whole number, a real number or text (dates travel as text, see sql_date_time).
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

bool sql_is_null(const SqlValue& value);
// The value as text: numbers in decimal ("." for real numbers), NULL as "".
std::string sql_text(const SqlValue& value);
// A whole number, or text that holds one (a database may return numbers as text); nothing for
// NULL and for anything else. A real number counts only when it is whole.
std::optional<std::int64_t> sql_integer(const SqlValue& value);

// A date and time as a parameter: ISO text "yyyy-mm-dd hh:nn:ss", which SQLite's date functions
// and PostgreSQL's timestamp columns both read.
SqlValue sql_date_time(TDateTime value);

// One named parameter of a statement (written ":NAME" in its text).
struct SqlParam {
    std::string name;
    SqlValue value;
};

// The rows a query returned, with the names of its columns.
struct SqlRows {
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;

    // Position of the column, its name compared without regard to letter case (PostgreSQL
    // folds names written without quotes to lower case); -1 when there is none.
    int column(std::string_view name) const;
};

} // namespace qorvex::transports
