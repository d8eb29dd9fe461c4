#pragma once

// The two small grammars the console reads beyond the request head: form bodies
// (application/x-www-form-urlencoded) and the Cookie header.

#include <map>
#include <string>
#include <string_view>

namespace qorvex::web {

inline constexpr std::size_t kMaxFormFields = 32;

// "a=1&b=x+y%21": "+" is a blank, "%XX" a byte; a name given twice keeps its first value (so
// a second value smuggled behind the first cannot change what was checked). False on a malformed
// escape, a NUL, or more than kMaxFormFields fields.
bool parse_form(std::string_view body, std::map<std::string, std::string>& out);

// "name=value; other=value2": the first value of each name; pairs without "=" are skipped, and
// values lose surrounding double quotes.
std::map<std::string, std::string> parse_cookies(std::string_view header);

} // namespace qorvex::web
