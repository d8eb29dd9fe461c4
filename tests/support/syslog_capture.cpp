/*
 * Binds a datagram socket at the system log's path and collects each datagram as one entry on a
 * reader thread. The constructor gives up quietly when the path is in use or cannot be bound,
 * leaving the descriptor at -1 and no thread running. The mutex guards the entries and the
 * hand-over of the descriptor that tells the reader to stop.
 */
#include "support/syslog_capture.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvex::test {

namespace {
constexpr const char* kSyslogPath = "/dev/log";
}

SyslogCapture::SyslogCapture() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", kSyslogPath);
    if (access(kSyslogPath, F_OK) == 0) {
        // A daemon's socket is not ours to take over; one left behind by a capture that crashed
        // refuses connections and may go.
        const int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Only a refused connection proves that nobody listens; another failure, such as missing
        // permission, leaves the path alone. errno is read here, before close() can change it.
        const bool stale =
            probe >= 0 &&
            connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno == ECONNREFUSED;
        if (probe >= 0) {
            close(probe);
        }
        if (!stale || unlink(kSyslogPath) != 0) {
            return;
        }
    }
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        return;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // 100000 microseconds are 0.1 s. Without this timeout recv could block forever and the
    // destructor's join would never return.
    timeval timeout{0, 100000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    reader_ = std::thread([this] { receive(); });
}

SyslogCapture::~SyslogCapture() {
    if (fd_ < 0) {
        return;
    }
    // The descriptor is kept aside because the reader may still be receiving on it. It is closed
    // only after the join, so its number cannot be reused under the reader, and the path is then
    // freed for the next capture.
    const int fd = fd_;
    {
        std::lock_guard lock(mutex_);
        fd_ = -1; // the reader sees it within its receive timeout
    }
    reader_.join();
    close(fd);
    unlink(kSyslogPath);
}

void SyslogCapture::receive() {
    char buffer[65536];
    for (;;) {
        // Copied under the lock, which is released before recv so that a waiting reader does not
        // block entries_with or the destructor.
        int fd = -1;
        {
            std::lock_guard lock(mutex_);
            fd = fd_;
        }
        if (fd < 0) {
            return;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // A timeout returns -1 and just leads to another look at the descriptor.
        if (n > 0) {
            std::lock_guard lock(mutex_);
            entries_.emplace_back(buffer, static_cast<std::size_t>(n));
        }
    }
}

// Checks up to 100 times, 10 ms apart. Entries are kept, so each round starts its list anew to
// avoid duplicates, and later calls can find them again. When time runs out, the fewer entries
// found are returned; expected 0 returns after the first look.
std::vector<std::string> SyslogCapture::entries_with(const std::string& text,
                                                     std::size_t expected) {
    std::vector<std::string> found;
    for (int i = 0; i < 100; ++i) {
        found.clear();
        {
            std::lock_guard lock(mutex_);
            for (const std::string& entry : entries_) {
                if (entry.find(text) != std::string::npos) {
                    found.push_back(entry);
                }
            }
        }
        if (found.size() >= expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
}

} // namespace qorvex::test
