#pragma once

// A datagram socket bound where a test says, standing in for the journal's: it reads back the
// entries sent to it in the journal's native protocol, plain and length-prefixed fields alike.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "support/notify_socket.h"

namespace qorvex::test {

class TestJournal {
public:
    explicit TestJournal(const std::string& path) : socket_(path) {}

    bool bound() const { return socket_.bound(); }
    const std::string& path() const { return socket_.path(); }

    // The next entry, or nothing when none came within a few seconds.
    std::optional<std::map<std::string, std::string>> next() {
        const std::string data = socket_.next(std::chrono::seconds(5));
        if (data.empty()) {
            return std::nullopt;
        }
        std::map<std::string, std::string> entry;
        std::size_t i = 0;
        while (i < data.size()) {
            const std::size_t line_end = data.find('\n', i);
            if (line_end == std::string::npos) {
                break;
            }
            const std::size_t equals = data.find('=', i);
            if (equals != std::string::npos && equals < line_end) {
                entry[data.substr(i, equals - i)] = data.substr(equals + 1, line_end - equals - 1);
                i = line_end + 1;
                continue;
            }
            // NAME, then the value's length in 64 bits little-endian, the value and a line end.
            std::uint64_t length = 0;
            for (std::size_t b = 0; b < 8 && line_end + 1 + b < data.size(); ++b) {
                length |= std::uint64_t{static_cast<unsigned char>(data[line_end + 1 + b])}
                          << (8 * b);
            }
            entry[data.substr(i, line_end - i)] = data.substr(line_end + 9, length);
            i = line_end + 9 + length + 1;
        }
        return entry;
    }

private:
    NotifySocket socket_;
};

} // namespace qorvex::test
