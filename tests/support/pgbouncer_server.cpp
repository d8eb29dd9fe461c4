/*
 * Writes PgBouncer's configuration, user list and log file into a temporary folder, launches the
 * program and polls its port until a TCP connect succeeds. The port is picked in start(), so
 * connection() gives a usable string only after start() has returned true. Each failure in start()
 * stores its reason before returning false.
 */
#include "support/pgbouncer_server.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

#include "support/eventually.h"
#include "support/file_text.h"
#include "support/free_port.h"

namespace qorvex::test {

namespace {

// One connect attempt on loopback; the connection is closed at once, since only its success
// matters.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// A user-list field: in double quotes, a double quote doubled.
std::string user_list_field(const std::string& text) {
    // For example, a"b becomes "a""b", outer quotes included.
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

} // namespace

Pgbouncer::Pgbouncer(int postgres_port, std::vector<PoolerDatabase> databases, std::string user,
                     std::string password, std::string pool_mode, int pool_size)
    : postgres_port_(postgres_port), databases_(std::move(databases)), user_(std::move(user)),
      password_(std::move(password)), pool_mode_(std::move(pool_mode)), pool_size_(pool_size) {}

Pgbouncer::~Pgbouncer() {
    // Runs before the members are destroyed, so the child is told to end while dir_ still exists.
    if (child_.running()) {
        child_.terminate(std::chrono::seconds(5));
    }
}

std::string Pgbouncer::connection(const std::string& alias) const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + alias + " user=" + user_;
}

std::string Pgbouncer::log() const {
    return read_text(dir_.file("pgbouncer.log"));
}

bool Pgbouncer::start() {
    // Chosen first because both the configuration text and the polling below use it.
    port_ = free_port();
    std::ostringstream config;
    config << "[databases]\n";
    for (const auto& d : databases_) {
        config << d.alias << " = host=127.0.0.1 port=" << postgres_port_ << " dbname=" << d.database
               << " connect_query='SET search_path TO " << d.schema << "'\n";
    }
    config << "\n[pgbouncer]\n"
              "listen_addr = 127.0.0.1\n"
              "listen_port = "
           << port_
           << "\n"
              "unix_socket_dir =\n"
              "auth_type = trust\n"
              "auth_file = "
           << dir_.file("users.txt")
           << "\n"
              "pool_mode = "
           << pool_mode_ << "\n"
           << "default_pool_size = " << pool_size_
           << "\n"
              "max_client_conn = 500\n"
              "logfile = "
           << dir_.file("pgbouncer.log") << "\n";
    write_text(dir_.file("pgbouncer.ini"), config.str());
    write_text(dir_.file("users.txt"),
               user_list_field(user_) + " " + user_list_field(password_) + "\n");
    // Created empty so that the chown below finds it and the postgres user can write to it.
    write_text(dir_.file("pgbouncer.log"), "");
    std::vector<std::string> command = {"/usr/sbin/pgbouncer", "-q"};
    if (::geteuid() == 0) {
        const passwd* owner = ::getpwnam("postgres");
        if (owner == nullptr) {
            error_ = "no postgres user to run pgbouncer as";
            return false;
        }
        // The empty name stands for the folder itself, which the postgres user must be able to
        // enter to reach the three files.
        for (const char* name : {"", "pgbouncer.ini", "users.txt", "pgbouncer.log"}) {
            const std::string path = *name == '\0' ? dir_.path().string() : dir_.file(name);
            if (::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
                error_ = "cannot hand " + path + " to postgres";
                return false;
            }
        }
        command.insert(command.end(), {"-u", "postgres"});
    }
    // Goes last, after any options added for root.
    command.push_back(dir_.file("pgbouncer.ini"));
    if (const int rc = platform::start_process(command, {}, child_); rc != 0) {
        error_ = "pgbouncer did not start: " + std::string(std::strerror(rc));
        return false;
    }
    // A successful launch does not mean the port is bound yet, hence the polling.
    if (!eventually([&] { return accepts(port_); }, std::chrono::seconds(20))) {
        error_ = "pgbouncer does not listen: " + log();
        return false;
    }
    return true;
}

} // namespace qorvex::test
