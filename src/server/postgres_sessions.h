#pragma once

#include "server/every_period.h"
#include "server/pg_db.h"
#include "server/session_store.h"

namespace qorvex::server {

// Sessions in the shared database (table sessions, keyed by the token's SHA-256), so any
// instance behind the balancer accepts a token another issued. Times are the database's clock.
// A busy session does not cost a write per request: its "used" time is written again only once
// it is `slack` old, and a session counts as idle only after idle_limit + slack without a
// recorded use, so it never ends early and at most `slack` late.
class PostgresSessionStore final : public SessionStore {
public:
    PostgresSessionStore(PgPool& pool, std::chrono::seconds idle_limit,
                         std::chrono::seconds absolute_limit);

    std::string open(const Session& session) override;
    std::optional<Session> find(const std::string& token) override;
    void close(const std::string& token) override;

    std::chrono::milliseconds slack() const { return slack_; }

private:
    // Expired rows of tokens nobody presents again, removed at most once a minute per instance.
    void remove_expired(PgConnection& conn);

    PgPool& pool_;
    std::chrono::milliseconds slack_;
    EveryPeriod sweep_{std::chrono::minutes(1)};
};

} // namespace qorvex::server
