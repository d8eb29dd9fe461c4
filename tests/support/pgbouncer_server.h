#pragma once

// Debian's PgBouncer on loopback in front of the binary's PostgreSQL server: its own
// configuration, user list and log in a temporary folder, run in the foreground as a child of the
// test (no system service). Clients are trusted on loopback; PgBouncer logs on to PostgreSQL with
// the password of its user list. As root it runs as the "postgres" user, since it refuses root.

#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qorvex::test {

struct PoolerDatabase {
    // The name clients give as dbname.
    std::string alias;
    // The real database, and the schema its server connections work in.
    std::string database;
    std::string schema;
};

class Pgbouncer {
public:
    // pool_mode "transaction": each transaction (each statement outside one) may get another
    // server connection; pool_size server connections per database and user at most.
    Pgbouncer(int postgres_port, std::vector<PoolerDatabase> databases, std::string user,
              std::string password, std::string pool_mode = "transaction", int pool_size = 2);
    ~Pgbouncer();
    Pgbouncer(const Pgbouncer&) = delete;
    Pgbouncer& operator=(const Pgbouncer&) = delete;

    // Starts it and waits until it listens; false (with the reason in error()) when it cannot.
    bool start();
    int port() const { return port_; }
    const std::string& error() const { return error_; }
    // A libpq keyword string for one of its databases.
    std::string connection(const std::string& alias) const;
    // What it logged so far.
    std::string log() const;

private:
    TempDir dir_;
    int postgres_port_;
    std::vector<PoolerDatabase> databases_;
    std::string user_;
    std::string password_;
    std::string pool_mode_;
    int pool_size_;
    platform::ChildProcess child_;
    int port_ = 0;
    std::string error_;
};

} // namespace qorvex::test
