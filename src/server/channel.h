#pragma once

#include <cstddef>

namespace qorvex::server {

// The connection as a request handler sees it: blocking reads and writes on a worker thread.
class Channel {
public:
    virtual ~Channel() = default;
    // Bytes read, 0 at end of stream, on any error or when the peer stopped making progress.
    virtual std::size_t read_some(char* data, std::size_t size) = 0;
    virtual bool write_all(const char* data, std::size_t size) = 0;
};

} // namespace qorvex::server
