#include "shared/utf8.h"

namespace qorvex {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

} // namespace

Utf8Char utf8_char_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80u) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // The lead byte's top bits give the length and its low bits the first part of the value;
    // minimum is the smallest code point that needs this length.
    if ((lead & 0xE0u) == 0xC0u) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0u) == 0xE0u) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8u) == 0xF0u) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up, cannot start a character.
        return {kInvalidCodePoint, 1};
    }
    // Must come before the loop, which reads text[pos + i] without a check of its own.
    if (text.size() - pos < length) {
        return {kInvalidCodePoint, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!is_continuation(byte)) {
            // Only the lead byte is given up, because the byte that broke the sequence may start a
            // valid character.
            return {kInvalidCodePoint, 1};
        }
        // Each continuation byte adds six bits: C3 A7 gives 0x03, then 0xC0 | 0x27 = 0xE7.
        value = (value << 6) | (byte & 0x3Fu);
    }
    // The minimum catches overlong forms: C0 80 would give 0, which is below 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return {kInvalidCodePoint, 1};
    }
    return {value, length};
}

// The code point is not checked here, so callers must sort out kInvalidCodePoint first.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += utf8_char_at(text, pos).length) {
        ++count;
    }
    return count;
}

std::size_t utf8_offset(std::string_view text, std::size_t char_index) {
    std::size_t pos = 0;
    // An index beyond the last character ends the loop early, with pos at text.size().
    for (std::size_t i = 0; i < char_index && pos < text.size(); ++i) {
        pos += utf8_char_at(text, pos).length;
    }
    return pos;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = utf8_char_at(text, pos);
        if (ch.code_point == kInvalidCodePoint) {
            return false;
        }
        pos += ch.length;
    }
    return true;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = end + utf8_char_at(text, end).length;
        if (next > max_bytes) {
            break;
        }
        end = next;
    }
    return text.substr(0, end);
}

} // namespace qorvex
