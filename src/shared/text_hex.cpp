/*
 * Converts between numbers and hexadecimal text. hex_digits does the writing for the fixed-width
 * functions and for each part of f_IpParaHex, and hex_digit_value does the reading for
 * f_HexParaInt. Bad input yields zeros, not an error, so callers cannot tell it from a real zero.
 */
#include "shared/text_hex.h"

#include <limits>

#include "shared/text.h"
#include "shared/text_fields.h"
#include "shared/text_numbers.h"

namespace qorvex {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string hex_digits(std::uint64_t value, int width) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    // Starts as all zeros and is filled from the right, lowest digit first, so higher digits that
    // do not fit are dropped: 0x1A3 with width 2 gives "A3". A width of 0 or less gives an empty
    // text.
    std::string out(width > 0 ? static_cast<std::size_t>(width) : 0, '0');
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        *it = kDigits[value & 0xFu];
        value >>= 4;
    }
    return out;
}

std::string f_HexPalavra(std::uint16_t value) {
    return hex_digits(value, 4);
}

std::string f_HexDupla(std::uint32_t value) {
    return hex_digits(value, 8);
}

std::string f_IpParaHex(std::string_view ip) {
    std::string out;
    for (int part = 1; part <= 4; ++part) {
        // A missing part arrives as empty text, which parse_int64 refuses, so it becomes "00" just
        // as "300" does.
        const auto value = parse_int64(f_Palavra(ip, part, '.'));
        const bool octet = value && *value >= 0 && *value <= 255;
        out += hex_digits(octet ? static_cast<std::uint64_t>(*value) : 0, 2);
    }
    return out;
}

std::int64_t f_HexParaInt(std::string_view text) {
    const std::string digits = f_TiraBrancos(text);
    if (digits.empty()) {
        return 0;
    }
    std::uint64_t value = 0;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (const char c : digits) {
        const int digit = hex_digit_value(c);
        // Checked before multiplying: a value up to kMax >> 4 can take one more digit, even F, and
        // still not exceed kMax.
        if (digit < 0 || value > (kMax >> 4)) {
            return 0;
        }
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return static_cast<std::int64_t>(value);
}

} // namespace qorvex
