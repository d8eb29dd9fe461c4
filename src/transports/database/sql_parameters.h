#pragma once

// Statements are written with named parameters (":NAME", as the agent's queries always were);
// each database wants numbered ones. The text is rewritten with numbered placeholders and the
// values put in their order, so every value still travels apart from the statement.

#include <string>
#include <string_view>
#include <vector>

#include "transports/database/sql_value.h"

namespace qorvex::transports {

struct NumberedStatement {
    bool ok = false;
    std::string error;
    std::string sql;              // ":NAME" replaced by marker + number ("$1", "?1")
    std::vector<SqlValue> values; // value of number n at n - 1
};

// Names are compared without regard to letter case; a name used twice gets the same number.
// Quoted text ('...' and "..."), comments and PostgreSQL's "::" casts are left alone. A name
// without a parameter is an error; parameters the text does not use are ignored.
NumberedStatement number_parameters(std::string_view sql, const std::vector<SqlParam>& params,
                                    char marker);

} // namespace qorvex::transports
