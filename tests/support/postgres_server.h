#pragma once

// A PostgreSQL server of the test binary's own on loopback: a fresh cluster in a temporary folder
// (initdb), started with pg_ctl on a free port on first use and removed when the binary ends.
// Password logins only (scram-sha-256), no Unix socket. postgres refuses to run as root: a test
// run as root runs the server's programs as the "postgres" user the Debian package creates.

#include <string>
#include <vector>

namespace qorvex::test {

class PostgresServer {
public:
    // The running server; the first call creates and starts it, and fails the test when it
    // cannot.
    static PostgresServer& get();

    int port() const { return port_; }
    // A keyword connection string for a database of the server ("postgres" always exists).
    std::string connection(const std::string& database, const std::string& user,
                           const std::string& password) const;
    // The superuser's connection to a database.
    std::string admin(const std::string& database = "postgres") const;
    // Runs a statement without parameters as the superuser in a database.
    void execute(const std::string& database, const std::string& sql) const;
    // Creates an empty database owned by a new login role with that password.
    void create_database(const std::string& database, const std::string& owner,
                         const std::string& password);

    // Fast shutdown (connections are cut), and a start on the same port and cluster.
    void stop();
    void start();
    // Stops the server and removes its folder; the end of the binary calls it.
    void remove();

private:
    PostgresServer();
    void run_as_owner(const std::vector<std::string>& words) const;

    std::string bin_;
    std::string root_;
    std::string data_;
    bool as_root_ = false;
    bool running_ = false;
    int port_ = 0;
};

// The superuser of every test cluster and its password.
inline constexpr const char* kPostgresAdmin = "qorvex_admin";
inline constexpr const char* kPostgresAdminPassword = "adm-Senha_1";

} // namespace qorvex::test
