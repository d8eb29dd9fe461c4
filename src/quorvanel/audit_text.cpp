/*
 * Writes key and value fields as one line of text in which hidden characters and malformed bytes
 * show up as escapes. audit_text joins the fields and copies keys as they are; each value goes
 * through audit_value, which walks it one code point at a time and finds out on the way whether
 * the result needs quotes.
 */
#include "quorvanel/audit_text.h"

#include <cstdio>

#include "quorvanel/code_points.h"

namespace qorvex::quorvanel {
namespace {

void byte_escape(std::string& out, unsigned byte) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

} // namespace

std::string audit_value(const std::string& value) {
    std::string out;
    bool quote = value.empty();
    for (std::size_t i = 0; i < value.size();) {
        char32_t cp = 0;
        const std::size_t length = decode_utf8(value, i, cp);
        // Only one byte is consumed here, so a well-formed sequence right after a bad byte is
        // still decoded: the bytes 61 FF 62 give "a\xffb", in quotes.
        if (length == 0) {
            byte_escape(out, static_cast<unsigned char>(value[i++]));
            quote = true;
            continue;
        }
        if (cp == '\\' || cp == '"') {
            out += '\\';
            out += static_cast<char>(cp);
            quote = true;
        } else if (cp < 0x80 && is_hidden_code_point(cp)) {
            byte_escape(out, static_cast<unsigned>(cp));
            quote = true;
        } else if (is_hidden_code_point(cp)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
            out += buffer;
            quote = true;
        } else {
            // Blanks and "=" stay readable inside the quotes, so they set the flag without being
            // escaped.
            quote = quote || is_blank_code_point(cp) || cp == '=';
            out.append(value, i, length);
        }
        i += length;
    }
    return quote ? "\"" + out + "\"" : out;
}

std::string audit_text(const AuditFields& fields) {
    std::string out;
    for (const AuditField& field : fields) {
        if (!out.empty()) {
            out += ' ';
        }
        out += field.key;
        out += '=';
        out += audit_value(field.value);
    }
    return out;
}

} // namespace qorvex::quorvanel
