#include "server/address_ranges.h"

#include <array>

namespace qorvex::server {

namespace {

asio::ip::address plain(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

template <std::size_t N>
bool same_prefix(const std::array<unsigned char, N>& a, const std::array<unsigned char, N>& b,
                 unsigned bits) {
    for (std::size_t i = 0; i < N && bits > 0; ++i) {
        unsigned take = bits >= 8 ? 8 : bits;
        auto mask = static_cast<unsigned char>(0xFF << (8 - take));
        if ((a[i] & mask) != (b[i] & mask)) {
            return false;
        }
        bits -= take;
    }
    return true;
}

} // namespace

bool AddressRanges::add(const std::string& text, std::string& error) {
    const auto slash = text.find('/');
    asio::error_code ec;
    Range range;
    range.base = plain(asio::ip::make_address(text.substr(0, slash), ec));
    const unsigned width = range.base.is_v4() ? 32 : 128;
    range.bits = width;
    if (!ec && slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        bool digits = !bits.empty() && bits.size() <= 3 &&
                      bits.find_first_not_of("0123456789") == std::string::npos;
        range.bits = digits ? static_cast<unsigned>(std::stoul(bits)) : width + 1;
    }
    if (ec || range.bits > width) {
        error = "not an address or ADDRESS/BITS: " + text;
        return false;
    }
    ranges_.push_back(range);
    return true;
}

bool AddressRanges::contains(const asio::ip::address& address) const {
    const auto peer = plain(address);
    for (const Range& r : ranges_) {
        if (peer.is_v4() && r.base.is_v4() &&
            same_prefix(peer.to_v4().to_bytes(), r.base.to_v4().to_bytes(), r.bits)) {
            return true;
        }
        if (peer.is_v6() && r.base.is_v6() &&
            same_prefix(peer.to_v6().to_bytes(), r.base.to_v6().to_bytes(), r.bits)) {
            return true;
        }
    }
    return false;
}

} // namespace qorvex::server
