#pragma once

// How many bytes an SFTP transfer keeps in flight. A window too small for the link leaves the
// line idle for a round trip at every window; one larger than the link needs only spends memory
// and cache (on loopback a 16 MiB window was slower than 1 MiB). So the window doubles while
// doing so still pays: after each window's worth of bytes, it grows if the rate of that stretch
// beat the rate before it by a fifth, and once a doubling did not pay it stays.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qorvex::transports {

class SftpWindow {
public:
    static constexpr std::size_t kMax = 16U * 1024U * 1024U;

    explicit SftpWindow(std::size_t initial);

    std::size_t size() const { return size_; }
    // `done` bytes have moved and `left` are still to move (negative: unknown). True when the
    // window just grew.
    bool moved(std::int64_t done, std::int64_t left);

private:
    using Clock = std::chrono::steady_clock;
    std::size_t size_;
    bool growing_ = true;
    std::int64_t stretch_start_ = 0;
    Clock::time_point stretch_began_ = Clock::now();
    double last_rate_ = 0; // bytes per second of the stretch before
};

} // namespace qorvex::transports
