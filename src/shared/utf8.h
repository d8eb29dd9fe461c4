#pragma once

// Walking UTF-8 text one character at a time. Text may hold bytes that are not valid UTF-8
// (files written elsewhere, arbitrary INI values); such a byte is treated as a character of its
// own, so no routine ever loses or merges bytes it does not understand.

#include <cstddef>
#include <string>
#include <string_view>

namespace qorvex {

// Marks a byte that does not start a valid UTF-8 sequence.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

struct Utf8Char {
    char32_t code_point; // kInvalidCodePoint for a stray byte
    std::size_t length;  // bytes taken, at least 1 while text remains
};

// The character starting at text[pos]; pos must be inside the text. Overlong forms, surrogates and
// values above U+10FFFF are invalid, each of their bytes then counts on its own.
Utf8Char utf8_char_at(std::string_view text, std::size_t pos);

// Appends the UTF-8 form of a valid code point.
void append_utf8(std::string& out, char32_t code_point);

// Number of characters, counting each invalid byte as one.
std::size_t utf8_length(std::string_view text);

// Byte offset where the character of the given index starts (text.size() when beyond the end).
std::size_t utf8_offset(std::string_view text, std::size_t char_index);

bool is_valid_utf8(std::string_view text);

// The longest start of the text of at most max_bytes that does not end inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

} // namespace qorvex
