/*
 * Turns text into forms that fit on one line, and back. f_TrocaControles and f_CodificaUrl work
 * byte by byte in one direction only, while f_Escapa and f_DesEscapa are a pair built around the
 * same kEscapeIntro. The decoder accepts more than the encoder writes: shorter decimal codes and
 * hexadecimal ones as well.
 */
#include "shared/text_escape.h"

#include "shared/text_hex.h"
#include "shared/utf8.h"

namespace qorvex {

namespace {

constexpr std::string_view kEscapeIntro = "\\#";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$-_@.!()#";

void append_three_digits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 100);
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// Lower-case digits end a hex escape: "\#$1b" decodes to code 1 followed by a plain "b".
bool is_upper_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string f_TrocaControles(std::string_view text, std::string_view substitute) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without the cast, bytes from 128 up would be negative where char is signed and would
        // count as control characters.
        if (static_cast<unsigned char>(c) < 32) {
            out.append(substitute);
        } else {
            out += c;
        }
    }
    return out;
}

std::string f_Escapa(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal "\#" in the text becomes "\#092#" and is not
        // taken for an escape when decoded.
        if (c == '\\' || code < 32) {
            out.append(kEscapeIntro);
            append_three_digits(out, code);
        } else {
            out += c;
        }
    }
    return out;
}

std::string f_DesEscapa(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t intro = text.find(kEscapeIntro, pos);
        if (intro == std::string_view::npos) {
            break;
        }
        out.append(text.substr(pos, intro - pos));
        std::size_t end = intro + kEscapeIntro.size();
        unsigned value = 0;
        int digits = 0;
        if (end < text.size() && text[end] == '$') {
            ++end;
            for (; digits < 2 && end < text.size() && is_upper_hex(text[end]); ++digits, ++end) {
                value = value * 16 + static_cast<unsigned>(hex_digit_value(text[end]));
            }
        } else {
            // Stopping after three digits keeps a digit that belongs to the text: "\#0105" is code
            // 10 and then "5".
            for (; digits < 3 && end < text.size() && text[end] >= '0' && text[end] <= '9';
                 ++digits, ++end) {
                value = value * 10 + static_cast<unsigned>(text[end] - '0');
            }
        }
        if (digits == 0 || value >= 256) {
            // Going back to the intro lets the final append copy the undecodable escape itself
            // along with the rest.
            pos = intro;
            break;
        }
        append_utf8(out, value);
        pos = end;
    }
    // pos is 0 when no escape was found; when an escape ends the text it equals text.size(), for
    // which substr gives an empty view.
    out.append(text.substr(pos));
    return out;
}

std::string f_CodificaUrl(std::string_view text, std::string_view extra_safe) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // kUrlSafe lists capitals only, so the lookup uses the upper-case form while the original
        // byte is what gets copied.
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        const bool safe = code < 0x80 && (kUrlSafe.find(upper) != std::string_view::npos ||
                                          extra_safe.find(upper) != std::string_view::npos);
        // Tested before the blank, so a blank listed in extra_safe is copied and does not become
        // "+".
        if (safe) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex_digits(code, 2);
        }
    }
    return out;
}

} // namespace qorvex
