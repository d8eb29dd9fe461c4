/*
 * Converts between the variant that carries database values and the plain types callers work with.
 * Each reader tries the alternatives in turn and falls through to an empty result for NULL, so
 * none of them throws on an unexpected type.
 */
#include "transports/database/sql_value.h"

#include <cmath>

#include "shared/datetime_text.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex::transports {

bool sql_is_null(const SqlValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

std::string sql_text(const SqlValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        std::string text = f_RealParaStr(*real, 15);
        // A decimal comma in the converted text becomes a point, so "2,5" is returned as "2.5".
        for (char& c : text) {
            if (c == ',') {
                c = '.';
            }
        }
        return text;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return {};
}

std::optional<std::int64_t> sql_integer(const SqlValue& value) {
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return *whole;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // NaN fails the first test and infinity the second. The bound lies just under the largest
        // 64-bit integer, about 9.22e18, so the cast cannot overflow: 3.0 gives 3, 3.5 gives
        // nothing.
        if (std::trunc(*real) == *real && std::fabs(*real) < 9.2e18) {
            return static_cast<std::int64_t>(*real);
        }
        return std::nullopt;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return parse_int64(*text);
    }
    return std::nullopt;
}

SqlValue sql_date_time(TDateTime value) {
    return format_date_time(value, "yyyy-mm-dd hh:nn:ss");
}

int SqlRows::column(std::string_view name) const {
    // When two columns share a name, the first one wins.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (equals_ignore_case(columns[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace qorvex::transports
