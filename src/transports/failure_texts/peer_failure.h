#pragma once

// What the texts of the libraries' failures share: the peer named as the user knows it, a failed
// TCP connection, and our text put before the library's own words.

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace qorvex::transports {

// The server the failure concerns; an empty host when none is known.
struct PeerName {
    std::string host;
    long port = 0;
};

// "<host> porta <port>", or just the host without a port.
std::string peer_text(const PeerName& peer);

// Fills "{par}" in a text of the tables with peer_text().
std::string fill_peer(std::string_view text, const PeerName& peer);

// A server name that gave no address: "Não foi possível encontrar o servidor ftp.exemplo porta 21".
std::string unresolved_text(const PeerName& peer);

// A TCP connection that could not be made, with its cause from the system's error number:
// "Não foi possível conectar a 127.0.0.1 porta 46399 (recusada)".
std::string connect_failure_text(const PeerName& peer, int error_number);

// One row of a library's table: the library's code and our text for it.
template <typename Code>
struct FailureText {
    Code code;
    const char* text; // "{par}": the server and its port
};

// Our text for the code from a library's table, the fallback for a code it does not hold.
template <typename Code, std::size_t N>
std::string table_text(const FailureText<Code> (&table)[N], Code code, std::string_view fallback,
                       const PeerName& peer) {
    const auto* found =
        std::find_if(std::begin(table), std::end(table),
                     [code](const FailureText<Code>& row) { return row.code == code; });
    return fill_peer(found != std::end(table) ? std::string_view(found->text) : fallback, peer);
}

// Our text, then ": " and the library's words when it gave any.
std::string with_library_text(std::string ours, std::string_view library_text);

} // namespace qorvex::transports
