/*
 * Feeds the PROXY protocol parser literal byte strings and checks its verdict, the number of bytes
 * it claims and the source address it extracts, then checks which peers a list of address ranges
 * accepts. The v2 inputs are assembled by a helper from a signature, two type bytes and an address
 * block, so one field can be spoiled at a time. Both tests are table driven and need no socket.
 */
#include <gtest/gtest.h>

#include "server/address_ranges.h"
#include "server/proxy_header.h"

namespace qorvex::server {
namespace {

using namespace std::string_literals;

// The s suffix matters: the signature has a zero byte at its fifth position, and a conversion from
// a plain literal would stop after four of its twelve bytes.
const std::string v2_signature = "\r\n\r\n\0\r\nQUIT\n"s;

// A v2 header: version/command, family, then the address block as given.
std::string v2(unsigned char command, unsigned char family, const std::string& block) {
    // The block's size goes in as two bytes, high byte first: 12 becomes 00 0C, and 2012 becomes
    // 07 DC. The fixed part is 16 bytes, so a 12-byte block gives a header of 28.
    std::string out = v2_signature;
    out += static_cast<char>(command);
    out += static_cast<char>(family);
    out += static_cast<char>(block.size() >> 8);
    out += static_cast<char>(block.size() & 0xFF);
    return out + block;
}

const std::string tcp4_block =
    "\xCB\x00\x71\x09\x7F\x00\x00\x01\x15\xB3\x1D\x13"s; // :5555 -> :7443
// 36 bytes: 2001:db8::1, then ::1, then ports 80 and 7443. The zero runs are built by count, four
// plus eleven plus one making up the first 16-byte address.
const std::string tcp6_block = "\x20\x01\x0d\xb8"s + std::string(11, '\0') + "\x01"s +
                               std::string(15, '\0') + "\x01"s + "\x00\x50\x1D\x13"s;

// The defaults let rows that expect no complete header leave out length and source, which are
// compared for completed ones alone. An empty source on a completed row means the header must
// report none.
struct Case {
    Case(const char* w, std::string d, ProxyParse r, std::size_t l = 0, std::string s = {})
        : what(w), data(std::move(d)), result(r), length(l), source(std::move(s)) {}
    const char* what;
    std::string data;
    ProxyParse result;
    std::size_t length;
    std::string source;
};

TEST(ProxyHeader, TakesOnlyWellFormedHeadersAndNotOneByteMore) {
    const std::string tls = "\x16\x03\x01\x02\x00"s;
    // The lengths exclude what follows the header: the first row is 44 bytes up to and including
    // CR LF, and the TLS bytes after it must stay for the next reader. Extensions do count, so 16
    // + 12 + 4 gives 32. Input that can no longer become valid is bad even when cut short: a wrong
    // version byte is refused with 13 bytes present, and 114 bytes without a line end are not
    // waited on.
    const Case cases[] = {
        {"v1 TCP4", "PROXY TCP4 203.0.113.9 127.0.0.1 5555 7443\r\n" + tls, ProxyParse::done, 44,
         "203.0.113.9"},
        {"v1 TCP6", "PROXY TCP6 2001:db8::1 ::1 80 7443\r\n", ProxyParse::done, 36, "2001:db8::1"},
        {"v1 UNKNOWN", "PROXY UNKNOWN\r\n" + tls, ProxyParse::done, 15, ""},
        {"v1 UNKNOWN with addresses", "PROXY UNKNOWN ffff::1 ::1 1 2\r\n", ProxyParse::done, 31,
         ""},
        {"v1 cut", "PROXY TCP4 203.0.113.9 127.0", ProxyParse::incomplete},
        {"v1 cut at CR", "PROXY UNKNOWN\r", ProxyParse::incomplete},
        {"v1 two blanks", "PROXY TCP4  203.0.113.9 127.0.0.1 5555 7443\r\n", ProxyParse::bad},
        {"v1 leading zero", "PROXY TCP4 203.0.113.09 127.0.0.1 5555 7443\r\n", ProxyParse::bad},
        {"v1 port too big", "PROXY TCP4 203.0.113.9 127.0.0.1 65536 7443\r\n", ProxyParse::bad},
        {"v1 port zero-padded", "PROXY TCP4 203.0.113.9 127.0.0.1 05555 7443\r\n", ProxyParse::bad},
        {"v1 v6 address as TCP4", "PROXY TCP4 ::1 ::1 1 2\r\n", ProxyParse::bad},
        {"v1 v4 address as TCP6", "PROXY TCP6 1.2.3.4 ::1 1 2\r\n", ProxyParse::bad},
        {"v1 bare LF", "PROXY TCP4 203.0.113.9 127.0.0.1 5555 7443\n", ProxyParse::bad},
        {"v1 UDP", "PROXY UDP4 203.0.113.9 127.0.0.1 5555 7443\r\n", ProxyParse::bad},
        {"v1 too long", "PROXY UNKNOWN " + std::string(100, 'a'), ProxyParse::bad},
        {"v1 control byte", "PROXY TCP4 1.2.3.4\x01", ProxyParse::bad},
        {"v2 TCP4", v2(0x21, 0x11, tcp4_block) + tls, ProxyParse::done, 28, "203.0.113.9"},
        {"v2 TCP6", v2(0x21, 0x21, tcp6_block), ProxyParse::done, 52, "2001:db8::1"},
        {"v2 TCP4 with extensions", v2(0x21, 0x11, tcp4_block + "\x04\x00\x01x"s), ProxyParse::done,
         32, "203.0.113.9"},
        {"v2 LOCAL", v2(0x20, 0x00, ""), ProxyParse::done, 16, ""},
        {"v2 LOCAL with addresses", v2(0x20, 0x11, tcp4_block), ProxyParse::done, 28, ""},
        {"v2 UNSPEC", v2(0x21, 0x00, ""), ProxyParse::done, 16, ""},
        {"v2 cut in the signature", v2_signature.substr(0, 7), ProxyParse::incomplete},
        {"v2 cut in the addresses", v2(0x21, 0x11, tcp4_block).substr(0, 20),
         ProxyParse::incomplete},
        {"v2 version 1", v2(0x11, 0x11, tcp4_block), ProxyParse::bad},
        {"v2 version 1, cut", v2(0x11, 0x11, tcp4_block).substr(0, 13), ProxyParse::bad},
        {"v2 unknown command", v2(0x22, 0x11, tcp4_block), ProxyParse::bad},
        {"v2 short address block", v2(0x21, 0x11, tcp4_block.substr(0, 8)), ProxyParse::bad},
        {"v2 UDP", v2(0x21, 0x12, tcp4_block), ProxyParse::bad},
        {"v2 Unix socket", v2(0x21, 0x31, std::string(216, 'a')), ProxyParse::bad},
        {"v2 too long", v2(0x21, 0x11, tcp4_block + std::string(2000, '\0')), ProxyParse::bad},
        {"TLS without a header", tls, ProxyParse::bad},
        {"HTTP without a header", "GET /health HTTP/1.1\r\n", ProxyParse::bad},
        {"lower-case", "proxy TCP4 1.2.3.4 1.2.3.4 1 2\r\n", ProxyParse::bad},
    };
    for (const Case& c : cases) {
        // A new header for each row, so a source left by an earlier one cannot pass for this
        // one's.
        ProxyHeader header;
        ASSERT_EQ(parse_proxy_header(c.data, header), c.result) << c.what;
        if (c.result == ProxyParse::done) {
            EXPECT_EQ(header.length, c.length) << c.what;
            EXPECT_EQ(header.has_source, !c.source.empty()) << c.what;
            EXPECT_EQ(header.source, c.source) << c.what;
        }
    }
}

TEST(AddressRanges, MatchesAddressesAndNetworksOfTheirOwnFamily) {
    AddressRanges ranges;
    std::string error;
    for (const char* good : {"10.0.0.0/8", "192.168.1.7", "fd00::/8", "2001:db8::5/128"}) {
        ASSERT_TRUE(ranges.add(good, error)) << good << ": " << error;
    }
    for (const char* bad : {"10.0.0.0/33", "fd00::/129", "host.example", "10.0.0.0/", "1.2.3.4/x",
                            "10.0.0.0/-1", ""}) {
        EXPECT_FALSE(ranges.add(bad, error)) << bad;
    }
    const std::pair<const char*, bool> peers[] = {
        {"10.200.3.4", true},   {"11.0.0.1", false},       {"192.168.1.7", true},
        {"192.168.1.8", false}, {"::ffff:10.1.1.1", true}, {"fdab::1", true},
        {"fe00::1", false},     {"2001:db8::5", true},     {"2001:db8::6", false},
    };
    for (const auto& [peer, listed] : peers) {
        EXPECT_EQ(ranges.contains(asio::ip::make_address(peer)), listed) << peer;
    }
    // Even a zero-length prefix stays within its family: it takes every IPv4 peer, yet not ::1.
    AddressRanges everything;
    ASSERT_TRUE(everything.add("0.0.0.0/0", error));
    EXPECT_TRUE(everything.contains(asio::ip::make_address("203.0.113.9")));
    EXPECT_FALSE(everything.contains(asio::ip::make_address("::1")));
}

} // namespace
} // namespace qorvex::server
