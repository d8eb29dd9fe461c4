#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "server/pg_db.h"

namespace qorvex::server {

// A periodic job of instances sharing a database: it runs on one of them at a time, under a
// session advisory lock on a connection of its own (the server drops the lock with the
// connection, so a killed instance never keeps it), and at most once per period by the start
// it records in table job_runs. False when another instance holds it, it already started within
// the period, or the database cannot be reached.
bool run_postgres_job(PgPool& pool, const std::string& conninfo, const std::string& job,
                      std::chrono::seconds period, const std::function<void()>& work);

} // namespace qorvex::server
