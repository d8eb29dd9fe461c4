/*
 * Turns audit text into maps that a test can look up by key. audit_records cuts the text into
 * lines, picks those that hold the marker and hands the rest of each to parse_audit, which walks
 * it once from left to right.
 */
#pragma once

// Reading audit lines back as a tool would: the "key=value" pairs after a prefix, quoted values
// unescaped ("\\", "\"" and \xNN; \u{N} is left as written).

#include <map>
#include <string>
#include <vector>

namespace qorvex::test {

using AuditRecord = std::map<std::string, std::string>;

// 'op=add name="a b"' gives op as "add" and name as "a b". A key that comes twice keeps its last
// value, and trailing text without '=' is dropped.
inline AuditRecord parse_audit(const std::string& text) {
    AuditRecord record;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const std::size_t equals = text.find('=', i);
        if (equals == std::string::npos) {
            break;
        }
        const std::string key = text.substr(i, equals - i);
        i = equals + 1;
        std::string value;
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                    if (text[i] == 'x' && i + 2 < text.size()) {
                        // i stands on the 'x' here: the two hex digits follow it, and i += 2 with
                        // the loop's own ++i moves past them. "\x41" gives "A".
                        value += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                        continue;
                    }
                    if (text[i] == 'u') {
                        value += "\\";
                    }
                }
                value += text[i];
            }
            // Steps over the closing quote, so the next key does not begin with it.
            ++i;
        } else {
            const std::size_t end = text.find(' ', i);
            value = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end;
        }
        record[key] = value;
    }
    return record;
}

// Every line of text holding marker, parsed from just after it.
inline std::vector<AuditRecord> audit_records(const std::string& text,
                                              const std::string& marker = {}) {
    std::vector<AuditRecord> records;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Without a marker the record starts at "op=" itself, so op stays among its keys; a given
        // marker is cut off.
        const std::size_t at = marker.empty() ? line.find("op=") : line.find(marker);
        if (at != std::string::npos) {
            records.push_back(parse_audit(line.substr(marker.empty() ? at : at + marker.size())));
        }
        // For a last line with no line end this passes the text's size and ends the loop.
        start = end + 1;
    }
    return records;
}

} // namespace qorvex::test
