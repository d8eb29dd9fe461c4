#pragma once

// For tests that hold a file insert at its commit: with synchronous_standby_names naming a
// standby that is not there, every COMMIT waits for it after the commit is written.
// Header-only: only the binaries that link the service's store use it.

#include <cstdint>

#include "server/pg_db.h"

namespace qorvex::test {

// The backend of the store's role (tests/support/postgres_store.cpp) whose file insert waits at
// its commit for a synchronous standby; 0 when none does.
inline std::int64_t waiting_commit(server::PgConnection& admin) {
    server::PgRows rows =
        admin.run("SELECT pid::bigint FROM pg_stat_activity WHERE usename = 'quorvanel' AND "
                  "wait_event = 'SyncRep' AND query LIKE '%INSERT INTO files%'");
    return rows.ok() && rows.size() > 0 ? rows.integer(0, 0) : 0;
}

} // namespace qorvex::test
