/*
 * Records what passes over the control connection as a list of exchanges, then answers questions
 * from that record. A sent command opens a new exchange, and the reply lines completed after it
 * are added to that newest one, so calls must arrive in wire order. Failure lookups search
 * backwards from the latest exchange, while feature lookups scan the FEAT replies from the start.
 * Everything stays on record until it is cleared.
 */
#include "transports/ftp/ftp_replies.h"

#include "shared/text_case.h"

namespace qorvex::transports {

// Gives 211 for "211-Features" and 0 for " MLST size*;", so an indented feature line never counts
// as a status or a failure.
int reply_code(std::string_view line) {
    if (line.size() < 3) {
        return 0;
    }
    int code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return 0;
        }
        code = code * 10 + (line[i] - '0');
    }
    return code;
}

void FtpConversation::sent(std::string_view command) {
    // Line ends are dropped so that last() can compare the stored text exactly.
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
        command.remove_suffix(1);
    }
    // Secrets never leave the client: the password and account keep only their verb.
    const std::string verb = to_upper_ascii(command.substr(0, 4));
    if (verb == "PASS" || verb == "ACCT") {
        exchanges_.push_back({verb, {}});
        return;
    }
    exchanges_.push_back({std::string(command), {}});
}

// Pieces may split a line anywhere: "22" followed by "0 ready\r\n" yields the single line "220
// ready".
void FtpConversation::received(std::string_view data) {
    partial_.append(data);
    std::size_t start = 0;
    std::size_t end = 0;
    while ((end = partial_.find('\n', start)) != std::string::npos) {
        std::string line = partial_.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The greeting comes before any command, so it needs an exchange of its own to land in.
        if (exchanges_.empty()) {
            exchanges_.push_back({"", {}});
        }
        exchanges_.back().reply.push_back(std::move(line));
    }
    // Only finished lines are removed; an unended tail waits for the next piece.
    partial_.erase(0, start);
}

void FtpConversation::clear() {
    exchanges_.clear();
    partial_.clear();
}

// The match is exact and case-sensitive, and a password command is found only as "PASS". The
// pointer dies with the next sent() or clear(), as both change the vector.
const Exchange* FtpConversation::last(const std::string& command) const {
    for (auto it = exchanges_.rbegin(); it != exchanges_.rend(); ++it) {
        if (it->command == command) {
            return &*it;
        }
    }
    return nullptr;
}

// A later success does not hide an earlier failure: after a 550 and then a 226, the 550 line is
// still returned until clear().
std::string FtpConversation::failed_reply() const {
    for (auto it = exchanges_.rbegin(); it != exchanges_.rend(); ++it) {
        if (!it->reply.empty() && reply_code(it->reply.back()) >= 400) {
            return it->reply.back();
        }
    }
    return {};
}

bool FtpConversation::announces_mlst() const {
    for (const auto& exchange : exchanges_) {
        if (to_upper_ascii(exchange.command.substr(0, 4)) != "FEAT") {
            continue;
        }
        for (const auto& line : exchange.reply) {
            const std::string upper = to_upper_ascii(line);
            if (upper.find(" MLST") != std::string::npos || upper.rfind("MLST", 0) == 0) {
                return true;
            }
        }
    }
    return false;
}

std::string FtpConversation::feature_line(std::string_view name) const {
    const std::string wanted = to_upper_ascii(std::string(name));
    for (const auto& exchange : exchanges_) {
        if (to_upper_ascii(exchange.command.substr(0, 4)) != "FEAT") {
            continue;
        }
        for (const auto& line : exchange.reply) {
            const std::size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos || reply_code(line) != 0) {
                continue; // the "211-" and "211 " lines around the list
            }
            const std::string upper = to_upper_ascii(line.substr(first));
            // The name must end at a blank or the line's end, so "MLST" matches "MLST size*;" but
            // not "MLSTX". The equal prefix guarantees that the index is in range.
            if (upper.compare(0, wanted.size(), wanted) == 0 &&
                (upper.size() == wanted.size() || upper[wanted.size()] == ' ')) {
                return upper;
            }
        }
    }
    return {};
}

} // namespace qorvex::transports
