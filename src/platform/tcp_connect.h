#pragma once

// An outgoing TCP connection for the protocol libraries that work on a socket we hand them.

#include <string>

namespace qorvex::platform {

// Resolves host (IPv4 or IPv6 only, as asked) and connects to the first address that answers
// within timeout_ms (0: the system's own limit). Returns a blocking socket with TCP_NODELAY, or -1
// with the reason in error.
int tcp_connect(const std::string& host, int port, bool ipv6, int timeout_ms, std::string& error);

// Closes a socket from tcp_connect; -1 is ignored.
void close_socket(int socket);

} // namespace qorvex::platform
