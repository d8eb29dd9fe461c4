/*
 * Hands log entries to the systemd journal over its local datagram socket. journal_listens()
 * probes whether a receiver is there, and journal_send() builds one entry in memory and sends it
 * as a single datagram. Each call opens and closes its own socket, so nothing is shared between
 * calls.
 */
#include "platform/journal_send.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

// Also refuses an empty name, one over 64 characters and a leading digit: "UNIT_2" passes,
// "2_UNIT" and "_UNIT" do not.
bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '_' || (name[0] >= '0' && name[0] <= '9')) {
        return false;
    }
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

void add_field(std::string& datagram, const std::string& name, const std::string& value) {
    // A line break in a plain "KEY=value" line would end the field early and let the rest be taken
    // for another field.
    if (value.find('\n') == std::string::npos) {
        datagram += name + "=" + value + "\n";
        return;
    }
    datagram += name + "\n";
    std::uint64_t length = value.size();
    // Least significant byte first whatever the machine's own order: a length of 300 (0x12C) goes
    // out as 2C 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) {
        datagram += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    datagram += value + "\n";
}

bool socket_address(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // Strictly shorter than the array, which leaves room for the terminating zero copied below.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

bool journal_listens(const std::string& socket_path) {
    if (std::getenv("JOURNAL_STREAM") == nullptr) {
        return false;
    }
    sockaddr_un address{};
    if (!socket_address(socket_path, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Connecting a datagram socket sends nothing; it fails when no socket is bound at the path or
    // the process may not write to it.
    const bool listens =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

bool journal_send(const std::string& socket_path, int priority, const std::string& identifier,
                  const std::string& message,
                  const std::vector<std::pair<std::string, std::string>>& fields) {
    sockaddr_un address{};
    if (!socket_address(socket_path, address)) {
        return false;
    }
    std::string datagram;
    add_field(datagram, "PRIORITY", std::to_string(priority));
    add_field(datagram, "SYSLOG_IDENTIFIER", identifier);
    add_field(datagram, "MESSAGE", message);
    for (const auto& [name, value] : fields) {
        // A refused name costs only its own field; the entry is still sent.
        if (valid_name(name)) {
            add_field(datagram, name, value);
        }
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ssize_t sent = -1;
    // Only an interrupted call is repeated. The socket blocks, so a full receiver queue can hold
    // the caller here.
    do {
        sent = ::sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == static_cast<ssize_t>(datagram.size());
}

} // namespace qorvex::platform
