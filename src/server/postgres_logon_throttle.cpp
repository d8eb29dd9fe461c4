#include "server/postgres_logon_throttle.h"

#include <algorithm>

#include "server/log.h"

namespace qorvex::server {

namespace {

const std::string now_ms = QORVEX_PG_NOW_MS;

// The start times in column of the attempts still in progress: those younger than $2 ms.
std::string live_attempts(const std::string& column) {
    return "ARRAY(SELECT p FROM unnest(" + column + ") p WHERE p > " + now_ms + " - $2)";
}

const std::string begin_sql =
    "WITH " QORVEX_PG_UNFLUSHED " INSERT INTO logon_attempts AS a(key, failures, pending, "
    "touched) SELECT $1, 0, ARRAY[" +
    now_ms + "], " + now_ms +
    " FROM unflushed ON CONFLICT (key) DO UPDATE SET pending = array_append(" +
    live_attempts("a.pending") + ", " + now_ms + "), touched = " + now_ms +
    " RETURNING failures, (cardinality(pending) - 1)::bigint";

// The oldest live start goes: which one does not matter to the count.
const std::string failed_sql = "UPDATE logon_attempts SET failures = failures + 1, pending = (" +
                               live_attempts("pending") + ")[2:], touched = " + now_ms +
                               " WHERE key = $1";

// The row goes when this was its last attempt in progress; else only the failures clear. Both
// parts see the same row, so exactly one of them acts.
const std::string succeeded_sql =
    "WITH " QORVEX_PG_UNFLUSHED ", gone AS (DELETE FROM logon_attempts WHERE key = $1 AND "
    "EXISTS (SELECT FROM unflushed) AND cardinality(" +
    live_attempts("pending") + ") <= 1 RETURNING key) UPDATE logon_attempts SET failures = 0, " +
    "pending = (" + live_attempts("pending") + ")[2:], touched = " + now_ms +
    " WHERE key = $1 AND EXISTS (SELECT FROM unflushed) AND NOT EXISTS (SELECT FROM gone)";

// An account's failures from every address, in a row of its own keyed "*|" + account (no
// address begins with "*"), forgotten once the last is older than the memory ($2 ms).
const std::string account_failed_sql =
    "INSERT INTO logon_attempts AS a(key, failures, pending, touched) VALUES ($1, 1, '{}', " +
    now_ms + ") ON CONFLICT (key) DO UPDATE SET failures = CASE WHEN a.touched > " + now_ms +
    " - $2 THEN a.failures + 1 ELSE 1 END, touched = " + now_ms;

const std::string account_failures_sql = "SELECT failures FROM logon_attempts WHERE key = $1 "
                                         "AND touched > " +
                                         now_ms + " - $2";

std::string account_row(const std::string& key) {
    const std::string account = account_of(key);
    return account.empty() ? std::string() : "*|" + account;
}

std::int64_t memory_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(kAccountFailureMemory).count();
}

} // namespace

PostgresLogonThrottle::PostgresLogonThrottle(PgPool& pool, std::chrono::seconds attempt_life)
    : pool_(pool),
      attempt_life_ms_(
          std::chrono::duration_cast<std::chrono::milliseconds>(attempt_life).count()) {}

std::chrono::milliseconds PostgresLogonThrottle::begin(const std::string& key) {
    auto c = pool_.take();
    remove_stale(*c);
    PgRows rows = c->run(begin_sql, {PgBytes{key}, attempt_life_ms_});
    if (!rows.ok() || rows.size() != 1) {
        // The logon itself needs the database and fails on its own; no wait is owed.
        log_warning("cannot count a logon attempt: " + c->error());
        return std::chrono::milliseconds(0);
    }
    const std::int64_t failures = rows.integer(0, 0);
    auto delay = logon_delay(failures_before(failures, rows.integer(0, 1)));
    if (const std::string account = account_row(key); failures > 0 && !account.empty()) {
        PgRows counted = c->run(account_failures_sql, {PgBytes{account}, memory_ms()});
        if (counted.ok() && counted.size() == 1) {
            delay = std::max(delay, account_delay(counted.integer(0, 0)));
        }
    }
    return delay;
}

void PostgresLogonThrottle::failed(const std::string& key) {
    auto c = pool_.take();
    c->run(failed_sql, {PgBytes{key}, attempt_life_ms_});
    if (const std::string account = account_row(key); !account.empty()) {
        c->run(account_failed_sql, {PgBytes{account}, memory_ms()});
    }
}

void PostgresLogonThrottle::succeeded(const std::string& key) {
    pool_.take()->run(succeeded_sql, {PgBytes{key}, attempt_life_ms_});
}

void PostgresLogonThrottle::remove_stale(PgConnection& conn) {
    if (!sweep_.due()) {
        return;
    }
    conn.run("DELETE FROM logon_attempts WHERE touched <= " + now_ms + " - 86400000");
}

} // namespace qorvex::server
