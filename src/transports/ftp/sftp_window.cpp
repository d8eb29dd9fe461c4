#include "transports/ftp/sftp_window.h"

#include <algorithm>

namespace qorvex::transports {

SftpWindow::SftpWindow(std::size_t initial) : size_(initial) {}

bool SftpWindow::moved(std::int64_t done, std::int64_t left) {
    if (!growing_ || done - stretch_start_ < static_cast<std::int64_t>(size_)) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - stretch_began_).count();
    const double rate = static_cast<double>(done - stretch_start_) / std::max(seconds, 1e-6);
    stretch_start_ = done;
    stretch_began_ = now;
    const bool pays = last_rate_ == 0 || rate > last_rate_ * 1.2;
    last_rate_ = rate;
    if (!pays || size_ >= kMax) {
        growing_ = false;
        return false;
    }
    if (left >= 0 && left <= static_cast<std::int64_t>(size_)) {
        return false; // the rest fits the window it has
    }
    size_ = std::min(2 * size_, kMax);
    return true;
}

} // namespace qorvex::transports
