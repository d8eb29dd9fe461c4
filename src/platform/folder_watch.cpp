/*
 * Collects inotify events for a set of folders. The constructor opens an inotify descriptor and an
 * eventfd, and wait() sleeps on both, so either a finished file or interrupt() ends the sleep.
 * After wait() returns true the caller drains the queue with read(), which matches events to
 * folders by the number add() returned. A failed setup is kept in error_, and then add() and
 * wait() refuse at once.
 */
#include "platform/folder_watch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qorvex::platform {

FolderWatcher::FolderWatcher() {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    interrupt_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0 || interrupt_fd_ < 0) {
        error_ = errno;
    }
}

FolderWatcher::~FolderWatcher() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (interrupt_fd_ >= 0) {
        ::close(interrupt_fd_);
    }
}

int FolderWatcher::add(const std::string& folder) {
    if (error_ != 0) {
        return -error_;
    }
    // A trailing slash would make the kernel follow a link at the end of the path.
    std::string path = folder;
    // "/srv/in//" becomes "/srv/in", while "/" alone stays as it is.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Only what makes a file complete: a file still open for writing wakes nobody.
    const int watch = ::inotify_add_watch(
        fd_, path.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DONT_FOLLOW | IN_ONLYDIR);
    // A folder already watched gives back its existing number, so two adds share one watch and one
    // remove() ends it.
    return watch >= 0 ? watch : -errno;
}

void FolderWatcher::remove(int watch) {
    if (fd_ >= 0 && watch >= 0) {
        ::inotify_rm_watch(fd_, watch);
    }
}

bool FolderWatcher::wait() {
    if (error_ != 0) {
        return false;
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {interrupt_fd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) >= 0) {
            // The eventfd is never read, so it stays readable after the first interrupt(): every
            // later wait() returns false too, even with events queued.
            return (fds[1].revents & POLLIN) == 0 && (fds[0].revents & POLLIN) != 0;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

void FolderWatcher::interrupt() {
    if (interrupt_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(interrupt_fd_, &one, sizeof one);
    }
}

std::vector<FolderEvent> FolderWatcher::read(bool& overflowed) {
    std::vector<FolderEvent> events;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // The descriptor does not block, so an emptied queue ends the loop here with EAGAIN.
        if (got <= 0) {
            return events;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event header;
            std::memcpy(&header, buffer + at, sizeof header);
            if ((header.mask & IN_Q_OVERFLOW) != 0) {
                // Only ever set to true, so the caller must clear it before the call.
                overflowed = true;
            } else if ((header.mask & IN_IGNORED) != 0) {
                // The kernel also sends this after remove(), so a nameless event can follow a
                // deliberate removal.
                events.push_back({header.wd, {}});
            } else if (header.len > 0 && (header.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0) {
                const char* name = buffer + at + sizeof header;
                events.push_back({header.wd, std::string(name, ::strnlen(name, header.len))});
            }
            // Records vary in size: "a.txt" is padded with zero bytes to 16, so with the 16-byte
            // header the next record starts 32 bytes on. strnlen cuts that padding off the name.
            at += static_cast<ssize_t>(sizeof header + header.len);
        }
    }
}

} // namespace qorvex::platform
