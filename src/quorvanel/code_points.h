#pragma once

#include <cstddef>
#include <string_view>

namespace qorvex::quorvanel {

// The code point of the well-formed UTF-8 sequence at text[at]: its length in bytes, with cp set,
// or 0 when the bytes there are not well-formed UTF-8 (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& cp);

// Code points that change how a text looks without showing themselves: C0 and C1 controls, DEL,
// the bidirectional marks, embeddings, overrides and isolates, zero-width characters, the byte
// order mark, the line and paragraph separators, soft hyphen, interlinear annotation marks and
// tag characters. A name holding one can read as something else than it is.
bool is_hidden_code_point(char32_t cp);

// A blank: space, no-break spaces and the Unicode space separators.
bool is_blank_code_point(char32_t cp);

} // namespace qorvex::quorvanel
