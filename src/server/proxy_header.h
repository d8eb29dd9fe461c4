#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex::server {

// The PROXY protocol header (versions 1 and 2) that a load balancer sends before anything else
// on a connection, naming the client it passes on.
struct ProxyHeader {
    // Bytes the header took at the start of the data; what follows is the client's (TLS).
    std::size_t length = 0;
    // False for a balancer's own connection (v2 LOCAL, v1 UNKNOWN, v2 UNSPEC): the socket's
    // peer stays the peer.
    bool has_source = false;
    // The client's address as Asio writes it, and its port.
    std::string source;
    std::uint16_t source_port = 0;
};

enum class ProxyParse { incomplete, done, bad };

// Longest header taken: v1 is at most 107 bytes; v2 is 16 plus its addresses and extensions,
// which a balancer keeps well below this.
inline constexpr std::size_t max_proxy_header = 1024;

// Parses the header at the start of data. incomplete: more bytes may complete it (data is
// shorter than max_proxy_header and agrees so far with a header). bad: not a header this
// service takes, whatever follows. Strict: one blank between v1 fields, decimal ports without
// leading zeros, dotted-quad IPv4, only TCP over IPv4 or IPv6 (or no address) in v2.
ProxyParse parse_proxy_header(std::string_view data, ProxyHeader& out);

} // namespace qorvex::server
