#include "server/postgres_job_runs.h"

namespace qorvex::server {

namespace {

// Longer than a run of the job takes; a run cut short by a kill is not taken up before it ends.
constexpr std::int64_t running_mark_ms = 3600 * 1000;

bool started_within(PgConnection& conn, const std::string& job, std::int64_t period_ms) {
    PgRows rows = conn.run(
        "SELECT count(*) FROM job_runs WHERE job = $1 AND started > " QORVEX_PG_NOW_MS " - $2",
        {job, period_ms});
    // A database that cannot say counts as "ran": the job waits for the next check.
    return !rows.ok() || rows.size() != 1 || rows.integer(0, 0) > 0;
}

} // namespace

bool run_postgres_job(PgPool& pool, const std::string& job, std::chrono::seconds period,
                      const std::function<void()>& work) {
    const std::int64_t period_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(period).count();
    std::int64_t started = 0;
    try {
        auto c = pool.take();
        // Most checks find the job done; they cost one read.
        if (started_within(*c, job, period_ms)) {
            return false;
        }
        // Of instances claiming at once, the row lock lets one through; the others find the
        // running mark when their turn comes and change nothing.
        PgRows claim =
            c->run("INSERT INTO job_runs AS r(job, started) VALUES ($1, " QORVEX_PG_NOW_MS
                   " + $3) ON CONFLICT (job) DO UPDATE SET started = EXCLUDED.started WHERE "
                   "r.started <= " QORVEX_PG_NOW_MS " - $2 RETURNING " QORVEX_PG_NOW_MS,
                   {job, period_ms, running_mark_ms});
        if (!claim.ok() || claim.size() != 1) {
            return false;
        }
        started = claim.integer(0, 0);
    } catch (const StoreUnavailable&) {
        return false;
    }
    work();
    try {
        pool.take()->run("UPDATE job_runs SET started = $2 WHERE job = $1", {job, started});
    } catch (const StoreUnavailable&) {
        // The running mark stays: the next run waits for it to pass.
    }
    return true;
}

} // namespace qorvex::server
