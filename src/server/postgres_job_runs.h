#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "server/pg_db.h"

namespace qorvex::server {

// A periodic job of instances sharing a database: it runs on one of them at a time and at most
// once per period, by the start it records in table job_runs. One statement claims the run and
// marks the job as running (a start an hour ahead); the real start is written when the work is
// done. Nothing is held on a server session, so a pooler in transaction mode serves it, and a
// killed instance's claim only delays the next run by that hour. False when another instance
// runs it, it already started within the period, or the database cannot be reached.
bool run_postgres_job(PgPool& pool, const std::string& job, std::chrono::seconds period,
                      const std::function<void()>& work);

} // namespace qorvex::server
