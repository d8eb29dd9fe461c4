#include "server/postgres_sessions.h"

#include <algorithm>

#include "quorvanel/digest.h"
#include "server/log.h"

namespace qorvex::server {

namespace {

std::int64_t ms(std::chrono::milliseconds d) {
    return d.count();
}

} // namespace

PostgresSessionStore::PostgresSessionStore(PgPool& pool, std::chrono::seconds idle_limit,
                                           std::chrono::seconds absolute_limit)
    : SessionStore(idle_limit, absolute_limit), pool_(pool),
      slack_(std::min<std::chrono::milliseconds>(std::chrono::seconds(5),
                                                 std::chrono::milliseconds(idle_limit) / 4)) {}

std::string PostgresSessionStore::open(const Session& session) {
    std::string token = new_session_token();
    auto c = pool_.take();
    remove_expired(*c);
    PgRows added =
        c->run("WITH " QORVEX_PG_UNFLUSHED " INSERT INTO sessions(token_sha256, context_id, "
               "user_id, context, login, credential, opened, used) SELECT $1, $2, $3, $4, $5, $6, "
               "" QORVEX_PG_NOW_MS ", " QORVEX_PG_NOW_MS " FROM unflushed",
               {quorvanel::sha256_hex(token), session.context_id, session.user_id, session.context,
                session.login, session.credential});
    if (!added.ok()) {
        log_error("cannot keep a session in the database: " + c->error());
        return {};
    }
    return token;
}

std::optional<Session> PostgresSessionStore::find(const std::string& token) {
    const std::string key = quorvanel::sha256_hex(token);
    auto c = pool_.take();
    // Read first, write only when needed, each write on its own: a database that refuses
    // changes (full, failing) still lets the open sessions work with what they may do.
    // The user's stored password form comes along, for the request's check that it is still
    // the one of the logon.
    PgRows rows =
        c->run("SELECT s.context_id, s.user_id, s.context, s.login, s.credential, CASE WHEN s.used "
               "> " QORVEX_PG_NOW_MS " - $2 AND s.opened > " QORVEX_PG_NOW_MS
               " - $3 THEN 1 ELSE 0 END, CASE WHEN s.used <= " QORVEX_PG_NOW_MS
               " - $4 THEN 1 ELSE 0 END, u.password_hash, (u.id IS NOT NULL)::int FROM sessions s "
               "LEFT JOIN users u ON u.id = s.user_id WHERE s.token_sha256 = $1",
               {key, ms(idle_limit() + slack_), ms(absolute_limit()), ms(slack_)});
    if (!rows.ok() || rows.size() != 1) {
        return std::nullopt;
    }
    if (rows.integer(0, 5) == 0) {
        // Under the same rule, so a row another instance refreshed meanwhile stays.
        c->run("DELETE FROM sessions WHERE token_sha256 = $1 AND (used <= " QORVEX_PG_NOW_MS
               " - $2 OR opened <= " QORVEX_PG_NOW_MS " - $3)",
               {key, ms(idle_limit() + slack_), ms(absolute_limit())});
        return std::nullopt;
    }
    if (rows.integer(0, 6) != 0) {
        c->run("WITH " QORVEX_PG_UNFLUSHED " UPDATE sessions SET used = " QORVEX_PG_NOW_MS
               " WHERE token_sha256 = $1 AND EXISTS (SELECT FROM unflushed)",
               {key});
    }
    Session session{rows.integer(0, 0), rows.integer(0, 1), rows.text(0, 2), rows.text(0, 3),
                    rows.text(0, 4)};
    session.stored_credential_read = true;
    if (rows.integer(0, 8) != 0) {
        session.stored_credential = rows.text(0, 7);
    }
    return session;
}

void PostgresSessionStore::close(const std::string& token) {
    auto c = pool_.take();
    c->run("DELETE FROM sessions WHERE token_sha256 = $1", {quorvanel::sha256_hex(token)});
}

void PostgresSessionStore::remove_expired(PgConnection& conn) {
    if (!sweep_.due()) {
        return;
    }
    // Both times are indexed: this reads only the rows it removes.
    conn.run("DELETE FROM sessions WHERE used <= " QORVEX_PG_NOW_MS
             " - $1 OR opened <= " QORVEX_PG_NOW_MS " - $2",
             {ms(idle_limit() + slack_), ms(absolute_limit())});
}

} // namespace qorvex::server
