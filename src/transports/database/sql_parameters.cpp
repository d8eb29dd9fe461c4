/*
 * Rewrites a statement in one pass from left to right, copying all but the named parameters
 * unchanged. At each position skip_literal first takes out quoted text and comments whole, then
 * casts and plain characters are copied, and what remains is a name to be numbered. Numbers follow
 * first appearance in the text, not the order of params: with marker '$', "a = :X or b = :Y or c =
 * :x" becomes "a = $1 or b = $2 or c = $1" with two values.
 */
#include "transports/database/sql_parameters.h"

#include <cstddef>

#include "shared/text_case.h"

namespace qorvex::transports {
namespace {

bool name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool name_start(char c) {
    return name_char(c) && !(c >= '0' && c <= '9');
}

// The end of the quoted text or comment that starts at i, or i when none starts there.
std::size_t skip_literal(std::string_view sql, std::size_t i) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
        // A doubled quote inside stays inside: the scan simply meets it as a closing and an
        // opening quote.
        const std::size_t end = sql.find(c, i + 1);
        // Text that is never closed runs to the end of the statement, so no name inside it is
        // replaced.
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (sql.substr(i, 2) == "--") {
        const std::size_t end = sql.find('\n', i);
        return end == std::string_view::npos ? sql.size() : end + 1;
    }
    if (sql.substr(i, 2) == "/*") {
        const std::size_t end = sql.find("*/", i + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return i;
}

} // namespace

NumberedStatement number_parameters(std::string_view sql, const std::vector<SqlParam>& params,
                                    char marker) {
    NumberedStatement out;
    std::vector<std::string> used; // names in the order of their numbers
    std::size_t i = 0;
    while (i < sql.size()) {
        const std::size_t after = skip_literal(sql, i);
        if (after != i) {
            out.sql.append(sql.substr(i, after - i));
            i = after;
            continue;
        }
        // Both colons go at once; otherwise the second one in "x::int" would start a parameter
        // named "int".
        if (sql[i] == ':' && sql.substr(i, 2) == "::") {
            out.sql += "::";
            i += 2;
            continue;
        }
        // A colon before a digit or at the very end is plain text, as in "[1:2]".
        if (sql[i] != ':' || i + 1 >= sql.size() || !name_start(sql[i + 1])) {
            out.sql += sql[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < sql.size() && name_char(sql[end])) {
            ++end;
        }
        const std::string_view name = sql.substr(i + 1, end - i - 1);
        std::size_t number = 0;
        while (number < used.size() && !equals_ignore_case(used[number], name)) {
            ++number;
        }
        if (number == used.size()) {
            const SqlParam* found = nullptr;
            for (const SqlParam& param : params) {
                if (equals_ignore_case(param.name, name)) {
                    found = &param;
                    break;
                }
            }
            if (found == nullptr) {
                // The outcome keeps ok false and sql holds only the part rewritten so far, so
                // callers must check ok first.
                out.error = "Parâmetro sem valor: " + std::string(name);
                return out;
            }
            // used and out.values grow together, which keeps the value of number n at index n - 1.
            used.emplace_back(name);
            out.values.push_back(found->value);
        }
        out.sql += marker;
        out.sql += std::to_string(number + 1);
        i = end;
    }
    out.ok = true;
    return out;
}

} // namespace qorvex::transports
