/*
 * Runs a real haproxy in front of a set of local ports and reports which of them it considers up.
 * start writes the configuration, has haproxy check it, launches it and waits until its stats
 * socket answers. After that each question goes through ask on that socket, and backend_up reads
 * the answer using the server names that haproxy_config gave out.
 */
#include "support/haproxy_server.h"

#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/eventually.h"
#include "support/file_text.h"
#include "support/free_port.h"

namespace qorvex::test {

// Ports {7001, 7002} become servers q1 and q2 in that order. backend_up rebuilds these names and
// asks for this backend by name, so both must change together. An empty stats_socket leaves the
// stats line out.
std::string haproxy_config(const std::vector<int>& backends, const BalancerSettings& settings,
                           int port, const std::string& stats_socket) {
    std::ostringstream out;
    out << "global\n"
           "    maxconn 4096\n";
    if (!stats_socket.empty()) {
        out << "    stats socket " << stats_socket << " mode 600 level admin\n";
    }
    // The service's own idle limit ends quiet connections long before these; the balancer must
    // never cut a large transfer that is still moving.
    out << "\ndefaults\n"
           "    mode tcp\n"
           "    timeout connect 2s\n"
           "    timeout client 10m\n"
           "    timeout server 10m\n"
           "    timeout check 2s\n"
           // A connection refused by a dead instance is tried on another before the checks
           // have noticed.
           "    retries 2\n"
           "    option redispatch\n"
           "\nfrontend quorvanel\n"
           "    bind 127.0.0.1:"
        << port
        << "\n"
           "    default_backend quorvaneld\n"
           "\nbackend quorvaneld\n"
           "    balance leastconn\n";
    // Two failed checks in a row, about a second, take a server out; two good ones bring it back.
    std::string check = "check inter 500ms fall 2 rise 2";
    if (settings.http_health) {
        out << "    option httpchk\n"
               "    http-check send meth GET uri /health ver HTTP/1.1 hdr Host quorvaneld\n"
               "    http-check expect status 200\n";
        // check-ssl applies to the health checks alone. Client traffic stays in tcp mode and is
        // passed on as it comes.
        check += " check-ssl verify required ca-file " + settings.ca_file;
    }
    if (settings.send_proxy) {
        // The first word adds the PROXY header to forwarded connections, the second to the health
        // checks, so the backend sees the same opening on both.
        check += " send-proxy-v2 check-send-proxy";
    }
    // default-server applies only to the server lines after it, so it must come first.
    out << "    default-server " << check << "\n";
    for (std::size_t i = 0; i < backends.size(); ++i) {
        out << "    server q" << i + 1 << " 127.0.0.1:" << backends[i] << "\n";
    }
    return out.str();
}

Haproxy::Haproxy(std::vector<int> backends, BalancerSettings settings)
    : backends_(std::move(backends)), settings_(std::move(settings)) {}

Haproxy::~Haproxy() {
    if (child_.running()) {
        child_.terminate(std::chrono::seconds(5));
    }
}

std::string Haproxy::config() const {
    return dir_.file("haproxy.cfg");
}

// Each call takes a new port and rewrites the configuration. On false, error_ tells which step
// failed.
bool Haproxy::start() {
    port_ = free_port();
    write_text(config(), haproxy_config(backends_, settings_, port_, dir_.file("stats.sock")));
    const std::string program = platform::find_program("haproxy").empty()
                                    ? "/usr/sbin/haproxy"
                                    : platform::find_program("haproxy");
    // With -c haproxy only checks the file and exits, so a mistake in it is reported in haproxy's
    // own words before anything is started.
    const auto checked = platform::run_capture({program, "-c", "-q", "-f", config()},
                                               std::chrono::seconds(30), 65536, true);
    if (!checked.finished || checked.status.code != 0) {
        error_ = "haproxy refuses its configuration: " + checked.output;
        return false;
    }
    // -db: in the foreground, a child of the test that ends with it.
    if (const int rc = platform::start_process({program, "-db", "-q", "-f", config()}, {}, child_);
        rc != 0) {
        error_ = "haproxy did not start: " + std::string(std::strerror(rc));
        return false;
    }
    // A started process may not be listening yet; a non-empty answer shows that the socket is
    // being served.
    if (!eventually([&] { return !ask("show info").empty(); }, std::chrono::seconds(20))) {
        error_ = "haproxy does not answer on its stats socket";
        return false;
    }
    return true;
}

// Opens a new connection for each command: haproxy answers one line and then closes, so reading to
// the end gives the whole answer. A failure to connect or write gives an empty string, which start
// relies on while it polls.
std::string Haproxy::ask(const std::string& command) const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir_.file("stats.sock");
    // address was zeroed and at most size - 1 bytes are copied, so the path stays zero-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string line = command + "\n";
        if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(fd, buffer, sizeof(buffer))) > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    ::close(fd);
    return answer;
}

// index counts from 0, so index 0 looks for q1. An unknown index and an unanswered question both
// give false.
bool Haproxy::backend_up(std::size_t index) const {
    // One line a server: be_id be_name srv_id srv_name srv_addr srv_op_state ...; operational
    // state 2 is "running".
    std::istringstream lines(ask("show servers state quorvaneld"));
    const std::string wanted = "q" + std::to_string(index + 1);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string be_id, be_name, srv_id, srv_name, srv_addr, op_state;
        // The version line has too few words to fill all six, and the '#' heading line does not
        // have the wanted name in fourth place, so neither can match.
        if (words >> be_id >> be_name >> srv_id >> srv_name >> srv_addr >> op_state &&
            srv_name == wanted) {
            return op_state == "2";
        }
    }
    return false;
}

// Returns false if the state is not reached within limit. Waiting for down is also met when
// haproxy gives no answer, since backend_up is then false.
bool Haproxy::wait_backend(std::size_t index, bool up, std::chrono::milliseconds limit) const {
    return eventually([&] { return backend_up(index) == up; }, limit);
}

} // namespace qorvex::test
