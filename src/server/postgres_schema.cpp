#include "server/postgres_schema.h"

#include <array>

namespace qorvex::server {

namespace {

// Step n takes the database from version n to n + 1. Once released, a step never changes: a new
// need is a new step. Free text is bytea (any bytes, as clients send them); names are text.
// name_key is the upper-cased name the file-name masks match, byte for byte.
constexpr std::array<const char*, 6> steps = {
    R"sql(
CREATE TABLE contexts(
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    next_control BIGINT NOT NULL DEFAULT 1);
CREATE TABLE users(
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    context_id BIGINT NOT NULL REFERENCES contexts(id), login TEXT NOT NULL,
    full_name BYTEA NOT NULL, password_hash TEXT NOT NULL, UNIQUE(context_id, login));
CREATE TABLE groups(
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    context_id BIGINT NOT NULL REFERENCES contexts(id), name TEXT NOT NULL,
    UNIQUE(context_id, name));
CREATE TABLE members(
    group_id BIGINT NOT NULL REFERENCES groups(id), user_id BIGINT NOT NULL REFERENCES users(id),
    PRIMARY KEY(group_id, user_id));
CREATE INDEX members_user ON members(user_id, group_id);
CREATE TABLE files(
    isn BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    context_id BIGINT NOT NULL REFERENCES contexts(id), control BIGINT NOT NULL,
    name BYTEA NOT NULL, name_key BYTEA NOT NULL, description BYTEA NOT NULL,
    origin TEXT NOT NULL, origin_user_id BIGINT NOT NULL,
    dest_kind BIGINT NOT NULL, dest_id BIGINT NOT NULL, dest_name TEXT NOT NULL,
    size BIGINT NOT NULL, stored_size BIGINT NOT NULL, sha256 TEXT NOT NULL,
    crypt BIGINT NOT NULL, entry BIGINT NOT NULL,
    purge_type BIGINT NOT NULL DEFAULT 0, purge_date BIGINT NOT NULL DEFAULT 0,
    purged_by TEXT NOT NULL DEFAULT '',
    receipt BIGINT NOT NULL, related_isn BIGINT NOT NULL,
    delivery_confirmation BIGINT NOT NULL, protocol_code BIGINT NOT NULL,
    protocol_data BYTEA NOT NULL, download_folder BYTEA NOT NULL, force_folder BIGINT NOT NULL,
    content_id TEXT NOT NULL, content_present BIGINT NOT NULL DEFAULT 1);
CREATE INDEX files_destination ON files(dest_kind, dest_id, isn);
CREATE INDEX files_duplicate ON files(context_id, dest_kind, dest_id, name, sha256);
CREATE INDEX files_purge ON files(purge_type, entry);
CREATE TABLE received(
    isn BIGINT NOT NULL, user_id BIGINT NOT NULL, date BIGINT NOT NULL,
    PRIMARY KEY(isn, user_id));
CREATE TABLE templates(
    context_id BIGINT NOT NULL, code BIGINT NOT NULL, description BYTEA NOT NULL,
    text BYTEA NOT NULL, PRIMARY KEY(context_id, code));
CREATE TABLE template_rules(
    context_id BIGINT NOT NULL, origin TEXT NOT NULL, destination TEXT NOT NULL,
    code BIGINT NOT NULL, PRIMARY KEY(context_id, origin, destination));
)sql",
    // 2: sessions shared by the instances; times in ms of the database's clock.
    R"sql(
CREATE TABLE sessions(
    token_sha256 TEXT PRIMARY KEY, context_id BIGINT NOT NULL, user_id BIGINT NOT NULL,
    context TEXT NOT NULL, login TEXT NOT NULL, credential TEXT NOT NULL,
    opened BIGINT NOT NULL, used BIGINT NOT NULL);
CREATE INDEX sessions_used ON sessions(used);
CREATE INDEX sessions_opened ON sessions(opened);
)sql",
    // 3: logon counts per (peer, context, user); pending: start times of attempts in progress.
    R"sql(
CREATE TABLE logon_attempts(
    key BYTEA PRIMARY KEY, failures BIGINT NOT NULL, pending BIGINT[] NOT NULL,
    touched BIGINT NOT NULL);
CREATE INDEX logon_attempts_touched ON logon_attempts(touched);
)sql",
    // 4: when each periodic job (the hourly purge) last started, by the database's clock.
    R"sql(
CREATE TABLE job_runs(job TEXT PRIMARY KEY, started BIGINT NOT NULL);
)sql",
    // 5: the duplicate rule as an index, so an upload's row goes in with one statement and no
    // lock held across round trips: a second unpurged file of the same context, destination,
    // name and content is refused by the index itself.
    R"sql(
CREATE UNIQUE INDEX files_unpurged ON files(context_id, dest_kind, dest_id, name, sha256)
    WHERE purge_type = 0;
)sql",
    // 6: control numbers from a sequence per context, which an upload draws from without
    // holding anything until its commit, where the counter's row was locked until each commit's
    // flush, so every upload of a context waited for the one before. The column goes with the
    // move: an instance of the older program still running fails its uploads instead of giving
    // numbers the sequence gives too.
    R"sql(
DO $$
DECLARE c record;
BEGIN
    FOR c IN SELECT id, next_control FROM contexts LOOP
        EXECUTE format('CREATE SEQUENCE context_control_%s START %s', c.id, c.next_control);
    END LOOP;
END $$;
ALTER TABLE contexts DROP COLUMN next_control;
)sql"};

// Any fixed number: it only keeps two admin commands from migrating at once.
constexpr const char* migration_lock = "SELECT pg_advisory_xact_lock(7412950318)";

} // namespace

int postgres_schema_version() {
    return static_cast<int>(steps.size());
}

int stored_schema_version(PgConnection& conn) {
    PgRows exists = conn.run("SELECT to_regclass('schema_version') IS NOT NULL");
    if (!exists.ok() || exists.size() != 1) {
        return -1;
    }
    // Binary booleans arrive as one byte.
    if (exists.text(0, 0) != std::string(1, '\1')) {
        return 0;
    }
    PgRows version = conn.run("SELECT max(version) FROM schema_version");
    if (!version.ok() || version.size() != 1) {
        return -1;
    }
    return static_cast<int>(version.integer(0, 0));
}

bool migrate_postgres_schema(PgConnection& conn, std::string& error) {
    for (;;) {
        int at = -1;
        // SERIALIZABLE is not needed: the advisory lock makes migrations take turns, and each
        // reads the version only after it holds the lock.
        bool stepped = pg_transaction(conn, "READ COMMITTED", [&](PgConnection& c) {
            if (!c.exec(migration_lock) ||
                !c.exec("CREATE TABLE IF NOT EXISTS schema_version(version BIGINT NOT NULL)")) {
                return false;
            }
            at = stored_schema_version(c);
            if (at < 0) {
                return false;
            }
            if (at >= postgres_schema_version()) {
                return true;
            }
            return c.exec(steps[static_cast<std::size_t>(at)]) &&
                   c.run("INSERT INTO schema_version(version) VALUES ($1)", {std::int64_t{at + 1}})
                       .ok();
        });
        if (!stepped) {
            error = "schema step " + std::to_string(at + 1) + " failed: " + conn.error();
            return false;
        }
        if (at > postgres_schema_version()) {
            error = "the database holds schema version " + std::to_string(at) +
                    ", newer than this program's " + std::to_string(postgres_schema_version());
            return false;
        }
        if (at == postgres_schema_version()) {
            return true;
        }
    }
}

} // namespace qorvex::server
