/*
 * Changes letter case one code point at a time. to_upper and to_lower share convert and differ
 * only in the mapping they hand it; convert decodes with utf8_char_at, maps, and writes back with
 * append_utf8. equals_ignore_case compares to_upper forms, while to_upper_ascii works on single
 * bytes and needs no decoding.
 */
#include "shared/text_case.h"

#include "shared/utf8.h"

namespace qorvex {

namespace {

constexpr char32_t kMultiplicationSign = 0xD7;
constexpr char32_t kDivisionSign = 0xF7;
constexpr char32_t kSmallYDiaeresis = 0xFF;
constexpr char32_t kCapitalYDiaeresis = 0x178;
constexpr char32_t kCapitalOe = 0x152;
constexpr char32_t kSmallOe = 0x153;

char32_t lower_code_point(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') {
        return cp + 32;
    }
    // 0xD7 lies inside the capital range but is no letter; adding 0x20 would turn it into the
    // division sign 0xF7.
    if (cp >= 0xC0 && cp <= 0xDE && cp != kMultiplicationSign) {
        return cp + 0x20;
    }
    if (cp == kCapitalYDiaeresis) {
        return kSmallYDiaeresis;
    }
    if (cp == kCapitalOe) {
        return kSmallOe;
    }
    return cp;
}

template <typename Map>
std::string convert(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            out += static_cast<char>(map(byte));
            ++pos;
            continue;
        }
        const Utf8Char ch = utf8_char_at(text, pos);
        if (ch.code_point == kInvalidCodePoint) {
            // The invalid marker must not reach append_utf8, which would write four bytes for it;
            // the single stray byte is copied instead.
            out += text.substr(pos, ch.length);
        } else {
            append_utf8(out, map(ch.code_point));
        }
        pos += ch.length;
    }
    return out;
}

} // namespace

char32_t upper_code_point(char32_t cp) {
    if (cp >= 'a' && cp <= 'z') {
        return cp - 32;
    }
    // Ends at 0xFE because the capital of 0xFF is at 0x178, not 0x20 below; 0xE7 becomes 0xC7.
    if (cp >= 0xE0 && cp <= 0xFE && cp != kDivisionSign) {
        return cp - 0x20;
    }
    if (cp == kSmallYDiaeresis) {
        return kCapitalYDiaeresis;
    }
    if (cp == kSmallOe) {
        return kCapitalOe;
    }
    return cp;
}

std::string to_upper(std::string_view text) {
    return convert(text, upper_code_point);
}

std::string to_lower(std::string_view text) {
    return convert(text, lower_code_point);
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
    // Case changes keep the byte count, so texts of different sizes cannot match and need no
    // conversion.
    return a.size() == b.size() && to_upper(a) == to_upper(b);
}

} // namespace qorvex
