/*
 * Recognises a PROXY protocol header at the front of a connection's bytes and extracts the
 * client's address and port. The opening bytes choose between the text parser and the binary one,
 * and both fill the same ProxyHeader. No state is kept between calls, so after an incomplete
 * answer the caller must pass all bytes from the start again, with the new ones added. The result
 * is meaningful only when the answer is done.
 */
#include "server/proxy_header.h"

#include <algorithm>
#include <array>
#include <asio/ip/address.hpp>
#include <vector>

namespace qorvex::server {

namespace {

// The length is given because the signature holds a NUL; without it the view would end after four
// bytes.
constexpr std::string_view v2_signature{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::string_view v1_prefix = "PROXY ";
// Counts the closing CR LF too.
constexpr std::size_t v1_longest = 107;
constexpr std::size_t v2_fixed = 16;

// Compares only as many bytes as both have, so a partly received prefix still matches; callers
// check the size afterwards.
bool starts_like(std::string_view data, std::string_view prefix) {
    auto n = std::min(data.size(), prefix.size());
    return data.substr(0, n) == prefix.substr(0, n);
}

// Every piece between separators, empty ones included (so a doubled separator shows).
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        out.push_back(text.substr(start, at - start));
        if (at == std::string_view::npos) {
            return out;
        }
        start = at + 1;
    }
}

bool decimal(std::string_view text, unsigned max, unsigned& out) {
    // Five digits at most keep the sum far from overflow. "0" passes, "080" does not.
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + static_cast<unsigned>(c - '0');
    }
    // out may already hold a refused value: "65536" is stored, then fails against 65535.
    return out <= max;
}

bool dotted_quad(std::string_view text, std::string& out) {
    auto parts = split(text, '.');
    if (parts.size() != 4) {
        return false;
    }
    // split keeps empty pieces, so a doubled dot gives an empty part, which decimal refuses.
    for (auto part : parts) {
        unsigned value = 0;
        if (part.size() > 3 || !decimal(part, 255, value)) {
            return false;
        }
    }
    out = std::string(text);
    return true;
}

bool ipv6_text(std::string_view text, std::string& out) {
    // The character set leaves out '%', so an address with a scope id is refused before Asio could
    // accept it.
    if (text.empty() || text.size() > 45 ||
        text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
        return false;
    }
    asio::error_code ec;
    auto address = asio::ip::make_address_v6(std::string(text), ec);
    if (ec) {
        return false;
    }
    // Written back by Asio, so different spellings of one address give the same text.
    out = address.to_string();
    return true;
}

ProxyParse parse_v1(std::string_view data, ProxyHeader& out) {
    auto end = data.find("\r\n");
    if (end == std::string_view::npos) {
        // CR is allowed here because the last byte received may be the first half of the line end.
        // A CR elsewhere in the line is refused once the line is complete.
        bool printable = std::all_of(data.begin(), data.end(),
                                     [](char c) { return c == '\r' || (c >= ' ' && c <= '~'); });
        // With 107 bytes and no line end, no further byte can make the header valid.
        return printable && data.size() < v1_longest ? ProxyParse::incomplete : ProxyParse::bad;
    }
    if (end + 2 > v1_longest) {
        return ProxyParse::bad;
    }
    std::string_view line = data.substr(v1_prefix.size(), end - v1_prefix.size());
    if (!std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
        return ProxyParse::bad;
    }
    // Set before the fields are checked, so a later bad answer can leave a length behind. For
    // "PROXY UNKNOWN" the line end is at 13 and the length is 15.
    out = ProxyHeader{};
    out.length = end + 2;
    // Whatever follows UNKNOWN is ignored, and has_source stays false.
    if (line == "UNKNOWN" || line.substr(0, 8) == "UNKNOWN ") {
        return ProxyParse::done;
    }
    auto fields = split(line, ' ');
    // Exactly five fields: a doubled or trailing blank adds an empty one and fails the count.
    if (fields.size() != 5 || (fields[0] != "TCP4" && fields[0] != "TCP6")) {
        return ProxyParse::bad;
    }
    std::string source, destination;
    bool v4 = fields[0] == "TCP4";
    bool addresses = v4 ? dotted_quad(fields[1], source) && dotted_quad(fields[2], destination)
                        : ipv6_text(fields[1], source) && ipv6_text(fields[2], destination);
    // The destination is checked for form but not kept.
    unsigned source_port = 0, destination_port = 0;
    if (!addresses || !decimal(fields[3], 65535, source_port) ||
        !decimal(fields[4], 65535, destination_port)) {
        return ProxyParse::bad;
    }
    out.has_source = true;
    out.source = source;
    out.source_port = static_cast<std::uint16_t>(source_port);
    return ProxyParse::done;
}

std::uint16_t big_endian16(std::string_view bytes, std::size_t at) {
    // The casts stop bytes from 0x80 up from being sign-extended. 0x01 0xBB gives 256 + 187 = 443.
    // The caller must make sure that at + 1 is inside bytes.
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

ProxyParse parse_v2(std::string_view data, ProxyHeader& out) {
    if (data.size() < v2_fixed) {
        // The version and command byte can already refuse what no balancer sends.
        if (data.size() > 12 && (static_cast<unsigned char>(data[12]) & 0xF0) != 0x20) {
            return ProxyParse::bad;
        }
        return ProxyParse::incomplete;
    }
    const auto version_command = static_cast<unsigned char>(data[12]);
    const auto family = static_cast<unsigned char>(data[13]);
    // The length field counts only what follows the 16 fixed bytes: a value of 12 gives 28 in all.
    const std::size_t length = v2_fixed + big_endian16(data, 14);
    // An oversized length is refused at once, without waiting for the bytes it announces.
    if ((version_command & 0xF0) != 0x20 || (version_command & 0x0F) > 1 ||
        length > max_proxy_header) {
        return ProxyParse::bad;
    }
    if (data.size() < length) {
        return ProxyParse::incomplete;
    }
    out = ProxyHeader{};
    out.length = length;
    const bool local = (version_command & 0x0F) == 0;
    std::string_view body = data.substr(v2_fixed, length - v2_fixed);
    // Two 4-byte addresses come first, then the source port at 8 and the destination port at 10.
    // Bytes beyond these 12 are extensions, skipped through length.
    if (family == 0x11 && body.size() >= 12) {
        std::array<unsigned char, 4> bytes{};
        std::copy_n(body.begin(), 4, bytes.begin());
        out.source = asio::ip::address_v4(bytes).to_string();
        out.source_port = big_endian16(body, 8);
    } else if (family == 0x21 && body.size() >= 36) {
        std::array<unsigned char, 16> bytes{};
        std::copy_n(body.begin(), 16, bytes.begin());
        out.source = asio::ip::address_v6(bytes).to_string();
        // After two 16-byte addresses the ports start at 32.
        out.source_port = big_endian16(body, 32);
    } else if (family != 0x00 && !local) {
        // Short address blocks, UDP and Unix sockets are nothing a TCP balancer sends for a
        // client; a LOCAL header may name anything, and its addresses are ignored.
        return ProxyParse::bad;
    }
    out.has_source = !local && family != 0x00;
    // A LOCAL header with a well-formed address block has filled the source above, so it is
    // cleared again.
    if (!out.has_source) {
        out.source.clear();
        out.source_port = 0;
    }
    return ProxyParse::done;
}

} // namespace

ProxyParse parse_proxy_header(std::string_view data, ProxyHeader& out) {
    if (data.empty()) {
        return ProxyParse::incomplete;
    }
    // The two versions differ in their first byte, so a single byte already settles which one can
    // follow.
    if (starts_like(data, v2_signature)) {
        return data.size() < v2_signature.size() ? ProxyParse::incomplete : parse_v2(data, out);
    }
    if (starts_like(data, v1_prefix)) {
        return data.size() < v1_prefix.size() ? ProxyParse::incomplete : parse_v1(data, out);
    }
    // A client that starts TLS without a header ends here, as its first byte fits neither version.
    return ProxyParse::bad;
}

} // namespace qorvex::server
