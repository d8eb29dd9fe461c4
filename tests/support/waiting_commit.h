#pragma once

// For tests that hold a file insert at its commit: with synchronous_standby_names naming a
// standby that is not there, every COMMIT waits for it after the commit is written.
// Header-only: only the binaries that link the service's store use it.

#include <cstdint>
#include <string>

#include "server/pg_db.h"
#include "support/postgres_server.h"

namespace qorvex::test {

// The backend of the store's role (tests/support/postgres_store.cpp) whose statement (by a piece
// of its text) waits at its commit for a synchronous standby; 0 when none does.
inline std::int64_t waiting_commit(server::PgConnection& admin,
                                   const std::string& statement = "INSERT INTO files") {
    server::PgRows rows = admin.run(
        "SELECT pid::bigint FROM pg_stat_activity WHERE usename = 'quorvanel' AND wait_event = "
        "'SyncRep' AND strpos(query, $1) > 0",
        {statement});
    return rows.ok() && rows.size() > 0 ? rows.integer(0, 0) : 0;
}

// While it stands, every commit that waits for its flush also waits for a synchronous standby
// that is not there (the binary's server is the test's own). A backend sees the setting from its
// next command on.
class AbsentStandby {
public:
    AbsentStandby() : admin_(PostgresServer::get().admin()) {
        set("ALTER SYSTEM SET synchronous_standby_names = 'absent_standby'");
    }
    ~AbsentStandby() { release(); }
    AbsentStandby(const AbsentStandby&) = delete;
    AbsentStandby& operator=(const AbsentStandby&) = delete;

    // The superuser's connection, for pg_stat_activity and pg_terminate_backend.
    server::PgConnection& admin() { return admin_; }
    // Commits wait for no standby again, and those waiting go on.
    void release() {
        if (standing_) {
            standing_ = false;
            set("ALTER SYSTEM RESET synchronous_standby_names");
        }
    }

private:
    void set(const std::string& sql) {
        PostgresServer::get().execute("postgres", sql);
        admin_.run("SELECT pg_reload_conf()");
    }

    server::PgConnection admin_;
    bool standing_ = true;
};

} // namespace qorvex::test
