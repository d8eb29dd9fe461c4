#pragma once

#include <asio/ip/address.hpp>
#include <string>
#include <vector>

namespace qorvex::server {

// Addresses and networks ("10.0.0.5", "10.0.0.0/24", "fd00::/8") a peer is matched against.
class AddressRanges {
public:
    // False with error when text is neither an address nor ADDRESS/BITS within its family.
    bool add(const std::string& text, std::string& error);
    // An IPv4 address seen as IPv6 ("::ffff:10.0.0.5") matches its IPv4 ranges.
    bool contains(const asio::ip::address& address) const;
    bool empty() const { return ranges_.empty(); }

private:
    struct Range {
        asio::ip::address base;
        unsigned bits = 0;
    };
    std::vector<Range> ranges_;
};

} // namespace qorvex::server
