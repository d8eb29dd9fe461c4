// A PROXY header arrives from the network before anything is checked. Whatever the bytes: the
// parse ends; a taken header is no longer than the data and the limit, and parses the same on
// its own, while every shorter piece of it only asks for more; a named source is an address.
#include <asio/ip/address.hpp>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/proxy_header.h"

using qorvex::server::parse_proxy_header;
using qorvex::server::ProxyHeader;
using qorvex::server::ProxyParse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ProxyHeader header;
    const ProxyParse parsed = parse_proxy_header(text, header);
    if (parsed == ProxyParse::incomplete && size >= qorvex::server::max_proxy_header) {
        std::abort();
    }
    if (parsed != ProxyParse::done) {
        return 0;
    }
    if (header.length == 0 || header.length > size ||
        header.length > qorvex::server::max_proxy_header) {
        std::abort();
    }
    ProxyHeader alone;
    if (parse_proxy_header(text.substr(0, header.length), alone) != ProxyParse::done ||
        alone.length != header.length || alone.source != header.source) {
        std::abort();
    }
    for (std::size_t cut = 0; cut < header.length; ++cut) {
        ProxyHeader part;
        if (parse_proxy_header(text.substr(0, cut), part) != ProxyParse::incomplete) {
            std::abort();
        }
    }
    if (header.has_source) {
        asio::error_code ec;
        (void)asio::ip::make_address(header.source, ec);
        if (ec) {
            std::abort();
        }
    }
    return 0;
}
