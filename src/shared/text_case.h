#pragma once

// Letter case of UTF-8 text. Every comparison "without regard to letter case" in the programs
// goes through here, so Portuguese, Spanish, French and Italian names compare as their users
// expect ("ação" equals "AÇÃO"), not only plain ASCII.

#include <string>
#include <string_view>

namespace qorvex {

// Upper and lower case of the ASCII letters and of the Latin-1 letters (à to þ, plus œ and ÿ).
// Other characters and bytes that are not valid UTF-8 are kept as they are; "ß" stays "ß". A
// letter and its other case always take the same number of bytes, so a byte offset found in the
// converted text is the same offset in the original.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// Upper case of "a" to "z" only; every other byte is kept.
std::string to_upper_ascii(std::string_view text);

bool equals_ignore_case(std::string_view a, std::string_view b);

// The upper-case form of one code point (the same mapping as to_upper).
char32_t upper_code_point(char32_t code_point);

} // namespace qorvex
