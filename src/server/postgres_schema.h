#pragma once

#include <string>

#include "server/pg_db.h"

// The service's tables on a PostgreSQL server, numbered by version in table schema_version.
// Only `quorvaneld admin` creates or changes them; a running service checks the version and
// refuses a database it does not know.
namespace qorvex::server {

// The version this build reads and writes.
int postgres_schema_version();

// The version the database holds: 0 when it holds none yet, -1 when it cannot be read.
int stored_schema_version(PgConnection& conn);

// Brings the database up to this build's version, one step per transaction; false with error
// set (a database newer than this build is left alone).
bool migrate_postgres_schema(PgConnection& conn, std::string& error);

} // namespace qorvex::server
