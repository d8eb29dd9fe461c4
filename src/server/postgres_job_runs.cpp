#include "server/postgres_job_runs.h"

namespace qorvex::server {

namespace {

bool started_within(PgConnection& conn, const std::string& job, std::int64_t period_ms) {
    PgRows rows = conn.run(
        "SELECT count(*) FROM job_runs WHERE job = $1 AND started > " QORVEX_PG_NOW_MS " - $2",
        {job, period_ms});
    // A database that cannot say counts as "ran": the job waits for the next check.
    return !rows.ok() || rows.size() != 1 || rows.integer(0, 0) > 0;
}

bool is_true(const PgRows& rows) {
    // Binary booleans arrive as one byte.
    return rows.ok() && rows.size() == 1 && rows.text(0, 0) == std::string(1, '\1');
}

} // namespace

bool run_postgres_job(PgPool& pool, const std::string& conninfo, const std::string& job,
                      std::chrono::seconds period, const std::function<void()>& work) {
    const std::int64_t period_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(period).count();
    // Most checks find the job done; they cost one read on a pooled connection.
    if (started_within(*pool.take(), job, period_ms)) {
        return false;
    }
    PgConnection held(conninfo);
    // The two-key form keeps these locks apart from the schema migration's one-key lock.
    if (!held.ok() ||
        !is_true(held.run("SELECT pg_try_advisory_lock(7412, hashtext($1))", {job}))) {
        return false;
    }
    // Another instance may have finished the job between the first look and the lock.
    if (started_within(held, job, period_ms) ||
        !held.run("INSERT INTO job_runs(job, started) VALUES ($1, " QORVEX_PG_NOW_MS
                  ") ON CONFLICT (job) DO UPDATE SET started = EXCLUDED.started",
                  {job})
             .ok()) {
        return false;
    }
    work();
    // Closing the connection would release it too; said here so the next holder need not wait
    // for the close.
    held.run("SELECT pg_advisory_unlock(7412, hashtext($1))", {job});
    return true;
}

} // namespace qorvex::server
