#include "quorvanel/names.h"

#include "quorvanel/code_points.h"

namespace qorvex::quorvanel {

namespace {

// True when the name holds a control or invisible code point, or shows nothing but blanks.
// Bytes that are not well-formed UTF-8 pass: such a name is only compared and written back.
bool deceives(std::string_view name) {
    bool only_blanks = true;
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        std::size_t length = decode_utf8(name, i, cp);
        // Length 0 means a malformed byte. It counts as visible, and the scan moves one byte on so
        // that it cannot stall.
        if (length == 0) {
            only_blanks = false;
            ++i;
            continue;
        }
        if (is_hidden_code_point(cp)) {
            return true;
        }
        only_blanks = only_blanks && is_blank_code_point(cp);
        i += length;
    }
    return only_blanks;
}

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name.size() > max_name_bytes || name == "." || name == "..") {
        return false;
    }
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return false;
    }
    return !deceives(name);
}

bool is_reception_temporary_name(std::string_view name) {
    const std::string_view prefix = reception_temporary_prefix;
    const std::string_view suffix = reception_temporary_suffix;
    if (name.size() != prefix.size() + 16 + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
        return false;
    }
    for (char c : name.substr(prefix.size(), 16)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string plain_file_name(std::string_view name) {
    // Either separator ends a folder: "in\day/a.txt" gives "a.txt", while "in/" leaves an empty
    // part, which is refused.
    auto cut = name.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    return is_plain_file_name(last) ? std::string(last) : std::string();
}

std::string upper_name(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto u = static_cast<unsigned char>(out[i]);
        // 0xC3 leads the two-byte letters handled here: "é" is C3 A9 and becomes C3 89, "É". B7 is
        // the division sign, not a letter. The extra step skips the second byte, and the length in
        // bytes never changes.
        if (u == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) {
                out[i + 1] = static_cast<char>(next - 0x20);
            }
            ++i;
        } else {
            out[i] = ascii_upper(out[i]);
        }
    }
    return out;
}

bool is_account_name(std::string_view name) {
    return !name.empty() && name.size() <= 64 && !deceives(name);
}

bool mask_matches(std::string_view mask, std::string_view name) {
    if (mask.empty() || mask == "*.*" || mask == "*") {
        return true;
    }
    std::string m = upper_name(mask);
    std::string n = upper_name(name);
    // Iterative matcher with one back-tracking point: linear in practice, never exponential.
    std::size_t mi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            star = mi++;
            mark = ni;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more byte and matching resumes behind it. With
            // mask "A*C" and name "ABCC", the star first takes "B", then "BC", and the final C
            // matches.
            mi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') {
        ++mi;
    }
    // "NAME.*" also matches "NAME", as on Windows.
    if (mi + 2 == m.size() && m[mi] == '.' && m[mi + 1] == '*') {
        return true;
    }
    return mi == m.size();
}

} // namespace qorvex::quorvanel
