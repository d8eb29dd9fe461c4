#pragma once

// Hexadecimal texts: upper-case digits, most significant first.

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

// Value of one hex digit (either case), -1 when the character is not one.
int hex_digit_value(char c);

// The low width * 4 bits of value as width upper-case hex digits.
std::string hex_digits(std::uint64_t value, int width);

// 4 hex digits.
std::string f_HexPalavra(std::uint16_t value);

// 8 hex digits: high word, then low word.
std::string f_HexDupla(std::uint32_t value);

// 8 hex digits for a dotted IPv4 text, two per part in order. A part that is missing or is not a
// decimal number from 0 to 255 counts as 0, so the result always has 8 digits.
std::string f_IpParaHex(std::string_view ip);

// The text (blanks around it ignored, digits of either case) read as hexadecimal; 0 when it is
// empty, holds anything else, or does not fit in 63 bits.
std::int64_t f_HexParaInt(std::string_view text);

} // namespace qorvex
