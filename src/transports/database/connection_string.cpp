/*
 * Tells which kind of database a connection string names, fills in its user and password places,
 * and makes a copy with passwords hidden for logs. Filling and logging both settle the string's
 * form first, from the text as given, so an inserted value cannot change how the rest is treated.
 * That form then picks the escaping: none for a path, quotes for a keyword string,
 * percent-encoding for a URI. The log copy passes through a masking step for its form before its
 * places are filled.
 */
#include "transports/database/connection_string.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "shared/text_case.h"
#include "shared/text_hex.h"

namespace qorvex::transports {
namespace {

constexpr std::string_view kHidden = "****";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_uri(std::string_view text) {
    // Thirteen characters are enough for the longer prefix, and rfind at position 0 tests the
    // start alone.
    const std::string lower = to_lower(text.substr(0, 13));
    return lower.rfind("postgresql://", 0) == 0 || lower.rfind("postgres://", 0) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

constexpr std::string_view kUserPlace = "[userid]";
constexpr std::string_view kPasswordPlace = "[password]";

// Replaces every "[UserId]" and "[Password]" (letter case ignored) in one pass, so a value that
// holds the other place is never filled in again: value(is_password, quoted), where quoted tells
// whether the place stands right after a single quote.
std::string replace_places(std::string_view text,
                           const std::function<std::string(bool password, bool quoted)>& value) {
    // Places are searched in the lower-case copy but cut from text at the same positions, so both
    // must have the same length.
    const std::string lower = to_lower(text);
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t user_at = lower.find(kUserPlace, from);
        const std::size_t password_at = lower.find(kPasswordPlace, from);
        // A place that is not found gives npos, the largest value, so the minimum is the nearest
        // place left, or npos when none remain.
        const std::size_t at = std::min(user_at, password_at);
        if (at == std::string::npos) {
            break;
        }
        const bool password = password_at < user_at;
        out.append(text.substr(from, at - from));
        out += value(password, at > 0 && text[at - 1] == '\'');
        // The search goes on after the place in the source text, not in the output, so a user
        // named "[Password]" is copied as it is.
        from = at + (password ? kPasswordPlace.size() : kUserPlace.size());
    }
    out.append(text.substr(from));
    return out;
}

// A keyword string's value: between single quotes with "\" and "'" escaped.
std::string keyword_value(std::string_view value, bool quoted) {
    // Quotes are added unless the string already has them: it's becomes 'it\'s' in a bare place
    // and it\'s in a quoted one. An empty value in a bare place gives '', which still counts as a
    // value.
    std::string out = quoted ? "" : "'";
    for (char c : value) {
        if (c == '\\' || c == '\'') {
            out += '\\';
        }
        out += c;
    }
    if (!quoted) {
        out += '\'';
    }
    return out;
}

std::string percent_encoded(std::string_view value) {
    std::string out;
    for (char c : value) {
        // The unsigned form keeps bytes from 128 up positive for the hexadecimal digits. As an
        // example, "p@ss" becomes "p%40ss", so its "@" cannot be taken for the end of the user
        // part.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += hex_digits(byte, 2);
        }
    }
    return out;
}

// A value as the string's form wants it written.
std::string written(std::string_view value, DatabaseKind kind, bool uri, bool quoted) {
    if (kind == DatabaseKind::sqlite) {
        return std::string(value);
    }
    return uri ? percent_encoded(value) : keyword_value(value, quoted);
}

// The keyword string with the value of every "password" keyword hidden.
std::string keyword_string_for_log(std::string_view text) {
    // Walks the string one keyword and value at a time, copying blanks and keywords unchanged.
    // With "password = 'a b' host=x", the value runs from one quote to the other, and the result
    // is "password = **** host=x".
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t key_end = i;
        while (key_end < text.size() && text[key_end] != '=' && !is_blank(text[key_end])) {
            ++key_end;
        }
        const std::string_view key = text.substr(i, key_end - i);
        std::size_t value_start = key_end;
        // Blanks may stand on both sides of the "=", so they are skipped together with it and
        // copied along with the keyword.
        while (value_start < text.size() &&
               (is_blank(text[value_start]) || text[value_start] == '=')) {
            ++value_start;
        }
        std::size_t value_end = value_start;
        if (value_end < text.size() && text[value_end] == '\'') {
            ++value_end;
            while (value_end < text.size() && text[value_end] != '\'') {
                // A backslash takes the next character with it, so \' does not close the value.
                // The step of two can pass the end of the text, which is why value_end is brought
                // back to the size afterwards.
                value_end += text[value_end] == '\\' ? 2 : 1;
            }
            value_end = value_end < text.size() ? value_end + 1 : text.size();
        } else {
            while (value_end < text.size() && !is_blank(text[value_end])) {
                value_end += text[value_end] == '\\' ? 2 : 1;
            }
            value_end = value_end < text.size() ? value_end : text.size();
        }
        out.append(text.substr(i, value_start - i));
        if (equals_ignore_case(key, "password") && value_end > value_start) {
            out += kHidden;
        } else {
            out.append(text.substr(value_start, value_end - value_start));
        }
        i = value_end;
    }
    return out;
}

// The URI with the password of its user part and of a "password" parameter hidden.
std::string uri_for_log(std::string_view text) {
    // Needs a text that is_uri accepted: without "://" the addition would wrap around npos.
    const std::size_t authority = text.find("://") + 3;
    std::size_t authority_end = text.find_first_of("/?#", authority);
    if (authority_end == std::string_view::npos) {
        authority_end = text.size();
    }
    std::string out(text.substr(0, authority));
    const std::size_t at = text.rfind('@', authority_end);
    if (at != std::string_view::npos && at >= authority) {
        const std::size_t colon = text.find(':', authority);
        // A colon after the "@" belongs to the port, and npos is larger than any position; in both
        // cases there is no password here to hide.
        if (colon < at) {
            out.append(text.substr(authority, colon + 1 - authority));
            out += kHidden;
            out.append(text.substr(at, authority_end - at));
        } else {
            out.append(text.substr(authority, authority_end - authority));
        }
    } else {
        out.append(text.substr(authority, authority_end - authority));
    }
    const std::size_t query = text.find('?', authority_end);
    const std::size_t fragment = std::min(text.find('#', authority_end), text.size());
    // A "?" after the "#" is part of the fragment, so there are no parameters to look through.
    if (query == std::string_view::npos || query > fragment) {
        out.append(text.substr(authority_end));
        return out;
    }
    out.append(text.substr(authority_end, query + 1 - authority_end));
    // Parameters are taken one by one up to the fragment, and the "&" is put back between them:
    // "?a=1&password=x1#f" becomes "?a=1&password=****#f". After the last one, i is past fragment
    // and the loop ends.
    for (std::size_t i = query + 1; i <= fragment;) {
        const std::size_t end = std::min(text.find('&', i), fragment);
        const std::string_view pair = text.substr(i, end - i);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos &&
            equals_ignore_case(pair.substr(0, equals), "password")) {
            out.append(pair.substr(0, equals + 1));
            out += kHidden;
        } else {
            out.append(pair);
        }
        if (end < fragment) {
            out += '&';
        }
        i = end + 1;
    }
    out.append(text.substr(fragment));
    return out;
}

} // namespace

DatabaseKind database_kind(std::string_view connection_string) {
    const std::string_view text = trimmed(connection_string);
    if (is_uri(text)) {
        return DatabaseKind::postgres;
    }
    // A keyword string begins with a keyword and "=" ("host=", "dbname = x").
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') ||
                               (text[i] >= 'A' && text[i] <= 'Z') || text[i] == '_')) {
        ++i;
    }
    // Text that starts with something else, such as "/" or a digit, cannot be a keyword and is
    // taken as a path.
    if (i == 0) {
        return DatabaseKind::sqlite;
    }
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    // The "=" decides: "dbname = x" is PostgreSQL, while "uploads.db" stops at the dot and
    // "file:x" at the colon, so both are SQLite. "FILE NAME=x" is SQLite here too, because "N"
    // follows the blank; a data-link string has to be resolved before this is asked.
    return i < text.size() && text[i] == '=' ? DatabaseKind::postgres : DatabaseKind::sqlite;
}

std::string f_PreencheCadeiaConexao(std::string_view connection_string, std::string_view user,
                                    std::string_view password) {
    const DatabaseKind kind = database_kind(connection_string);
    const bool uri = is_uri(trimmed(connection_string));
    return replace_places(connection_string, [&](bool is_password, bool quoted) {
        return written(is_password ? password : user, kind, uri, quoted);
    });
}

std::string f_CadeiaConexaoParaLog(std::string_view connection_string, std::string_view user) {
    const DatabaseKind kind = database_kind(connection_string);
    const bool uri = is_uri(trimmed(connection_string));
    // Passwords go first, whatever they hold (a place included); then the places left.
    std::string text(connection_string);
    // A path has no password syntax of its own, so for SQLite just the places are replaced.
    if (kind == DatabaseKind::postgres) {
        text = uri ? uri_for_log(text) : keyword_string_for_log(text);
    }
    return replace_places(text, [&](bool is_password, bool quoted) {
        return is_password ? std::string(kHidden) : written(user, kind, uri, quoted);
    });
}

bool f_IdentificadorSqlValido(std::string_view name) {
    if (name.empty() || name.size() > 63) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit is refused in first position: "tb_1" passes and "1tb" does not. Bytes outside
        // ASCII match neither test, so accented names are refused.
        if (!letter && !(digit && i > 0)) {
            return false;
        }
    }
    return true;
}

} // namespace qorvex::transports
