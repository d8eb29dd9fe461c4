#pragma once

#include <chrono>
#include <cstdint>

#include "server/channel.h"
#include "server/transport.h"

namespace qorvex::server {

// Blocking reads and writes over a non-blocking transport, for a worker thread. The peer must
// keep up: at least progress_bytes in each period, or the channel gives up, so a body that
// trickles in (or an answer read a byte at a time) cannot hold a worker for long. A zero
// period never waits: only what the socket takes at once is written.
class WaitingChannel final : public Channel {
public:
    static constexpr std::int64_t progress_bytes = 16 * 1024;

    WaitingChannel(Transport& transport, std::chrono::milliseconds period);
    std::size_t read_some(char* data, std::size_t size) override;
    bool write_all(const char* data, std::size_t size) override;

private:
    bool wait(Io want);
    void progressed(std::size_t bytes);

    Transport& transport_;
    std::chrono::milliseconds period_;
    std::chrono::steady_clock::time_point window_end_;
    std::int64_t window_bytes_ = 0;
};

} // namespace qorvex::server
