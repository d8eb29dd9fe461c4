#pragma once

#include <cstddef>
#include <memory>

namespace asio {
class io_context;
namespace ip {
class tcp;
}
} // namespace asio

namespace qorvex::server {

// One accepted connection, TLS or plain, used with blocking calls from its own thread.
class Channel {
public:
    virtual ~Channel() = default;
    virtual bool handshake() = 0;
    // Bytes read, 0 at end of stream or on any error.
    virtual std::size_t read_some(char* data, std::size_t size) = 0;
    virtual bool write_all(const char* data, std::size_t size) = 0;
    // Ends the conversation politely (TLS close_notify) and closes the socket.
    virtual void close() = 0;
    // Wakes a blocked read or write from another thread (idle time-out, server stop).
    virtual void interrupt() = 0;
};

} // namespace qorvex::server
