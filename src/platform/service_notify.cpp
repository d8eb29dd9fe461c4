#include "platform/service_notify.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

// The service manager's notification protocol: one datagram of "KEY=value" lines to the socket
// named by $NOTIFY_SOCKET, a path or, after "@", an abstract name. Sent here rather than through
// libsystemd, which with its own dependencies was a megabyte of every agent's resident memory
// for this one call.
void notify(const std::string& message) {
    const char* name = std::getenv("NOTIFY_SOCKET");
    if (name == nullptr || (name[0] != '/' && name[0] != '@')) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t length = std::strlen(name);
    if (length >= sizeof(address.sun_path)) {
        return;
    }
    std::memcpy(address.sun_path, name, length);
    if (name[0] == '@') {
        address.sun_path[0] = '\0';
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    // A notice nobody reads changes nothing for the service, as with sd_notify.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
    (void)::sendto(fd, message.data(), message.size(), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&address), size);
    ::close(fd);
}

} // namespace

void notify_service_ready() {
    notify("READY=1");
}

void notify_service_stopping() {
    notify("STOPPING=1");
}

void notify_service_status(const std::string& text) {
    notify("STATUS=" + text);
}

namespace {

bool watchdog_wanted() {
    const char* usec = std::getenv("WATCHDOG_USEC");
    if (usec == nullptr || *usec == '\0') {
        return false;
    }
    const char* pid = std::getenv("WATCHDOG_PID");
    return pid == nullptr || *pid == '\0' || std::strtol(pid, nullptr, 10) == ::getpid();
}

} // namespace

void notify_service_alive(const std::string& status_text) {
    notify((watchdog_wanted() ? "WATCHDOG=1\n" : "") + std::string("STATUS=") + status_text);
}

bool started_by_service_manager() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    return socket != nullptr && *socket != '\0';
}

} // namespace qorvex::platform
