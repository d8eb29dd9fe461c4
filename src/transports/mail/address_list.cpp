/*
 * Splits a recipient list at semicolons and takes the bare mailbox out of an entry.
 */
#include "transports/mail/address_list.h"

#include "transports/mail/mail_text.h"

namespace qorvex::transports {

std::vector<std::string> split_addresses(std::string_view list) {
    std::vector<std::string> addresses;
    std::size_t start = 0;
    // An empty list makes one pass whose blank piece is dropped; start then exceeds the size and
    // ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        std::string address = trim_controls(header_value(list.substr(start, end - start)));
        if (!address.empty()) {
            addresses.push_back(std::move(address));
        }
        start = end + 1;
    }
    return addresses;
}

std::string envelope_address(std::string_view entry) {
    // Searching from the end skips a '<' inside the display name: "X <y>" gives "y".
    const std::size_t open = entry.rfind('<');
    if (open != std::string_view::npos) {
        const std::size_t close = entry.find('>', open);
        if (close != std::string_view::npos) {
            return std::string(entry.substr(open + 1, close - open - 1));
        }
    }
    return std::string(entry);
}

} // namespace qorvex::transports
