/*
 * Sends error entries to syslog and, separately, plain lines to standard error. system_log_error
 * first probes the configured socket path through syslog_listens and gives up before logging when
 * nobody answers there. One mutex guards both that path and the process-wide openlog state;
 * standard_error_line uses neither and takes no lock.
 */
#include "platform/system_log.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace qorvex::platform {
namespace {

std::mutex g_syslog_mutex;

// Under g_syslog_mutex.
std::string& syslog_socket() {
    static std::string path = "/dev/log";
    return path;
}

// Whether a log daemon listens on its socket; syslog() itself never tells.
bool syslog_listens() {
    const std::string& socket_path = syslog_socket();
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    // Connecting a datagram socket sends nothing; it fails when no socket is bound at the path.
    const bool listens =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

} // namespace

void set_system_log_socket(const std::string& path) {
    const std::lock_guard lock(g_syslog_mutex);
    syslog_socket() = path;
}

void standard_error_line(const std::string& ident, const std::string& text) {
    std::string line = (ident.empty() ? std::string("qorvex") : ident) + "[" +
                       std::to_string(::getpid()) + "]: " + text + "\n";
    const char* next = line.data();
    std::size_t left = line.size();
    // A write may take only part of the line: of 50 bytes with 20 taken, the next round starts at
    // byte 20 with 30 left.
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

bool system_log_error(const std::string& ident, const std::string& text) {
    // openlog keeps the identifier pointer, and each entry may name another source, so opening,
    // writing and closing happen under one lock.
    const std::lock_guard lock(g_syslog_mutex);
    if (!syslog_listens()) {
        return false;
    }
    openlog(ident.empty() ? nullptr : ident.c_str(), LOG_PID, LOG_USER);
    // Passed as an argument to "%s", so a percent sign in the text is not read as a format.
    syslog(LOG_ERR, "%s", text.c_str());
    closelog();
    return true;
}

} // namespace qorvex::platform
