/*
 * Turns the text of a SIZE or MLST reply, or a parsed listing, into a byte count. The three
 * readers are independent and keep no state; each gives nullopt when its source holds no usable
 * size, so a caller can tell an unknown size from an empty file. The two reply readers look at the
 * code of the last line first.
 */
#include "transports/ftp/ftp_stored_size.h"

#include <algorithm>

#include "shared/text_case.h"
#include "shared/text_numbers.h"
#include "transports/ftp/ftp_replies.h"

namespace qorvex::transports {

std::optional<std::int64_t> size_from_size_reply(const std::vector<std::string>& reply) {
    // The number starts at offset 4, after the code and one separator, so "213 7" with five
    // characters is the shortest line accepted.
    if (reply.empty() || reply_code(reply.back()) != 213 || reply.back().size() < 5) {
        return std::nullopt;
    }
    const auto size = parse_int64(reply.back().substr(4));
    return size && *size >= 0 ? size : std::nullopt;
}

std::optional<std::int64_t> size_from_mlst_reply(const std::vector<std::string>& reply) {
    if (reply.empty() || reply_code(reply.back()) != 250) {
        return std::nullopt;
    }
    for (const auto& line : reply) {
        if (line.empty() || line.front() != ' ') {
            continue;
        }
        // Facts run from after the leading blank to the blank before the name.
        const std::string facts = line.substr(1, line.find(' ', 1) - 1);
        std::size_t start = 0;
        while (start < facts.size()) {
            // The last fact may lack its semicolon; find then gives npos and the end of the text
            // is used instead.
            const std::size_t end = std::min(facts.find(';', start), facts.size());
            const std::string fact = facts.substr(start, end - start);
            start = end + 1;
            const std::size_t eq = fact.find('=');
            if (eq != std::string::npos && to_upper_ascii(fact.substr(0, eq)) == "SIZE") {
                const auto size = parse_int64(fact.substr(eq + 1));
                return size && *size >= 0 ? size : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> size_from_listing(const TIdFTPListItems& items,
                                              const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    for (const auto& item : items) {
        // For "in/a.txt" both "in/a.txt" and "a.txt" match, and the first match in listing order
        // wins.
        if (item.ItemType == ditFile && (item.FileName == name || item.FileName == last)) {
            return item.Size;
        }
    }
    return std::nullopt;
}

} // namespace qorvex::transports
