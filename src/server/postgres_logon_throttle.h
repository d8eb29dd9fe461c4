#pragma once

#include "server/every_period.h"
#include "server/logon_throttle.h"
#include "server/pg_db.h"

namespace qorvex::server {

// The logon counts in the shared database (table logon_attempts), so guesses spread over the
// instances behind a balancer wait as long as guesses sent to one. Each change is one statement
// on the key's row, which the database serialises. An attempt in progress is its start time in
// the row; one older than attempt_life is an attempt whose instance died before it ended, and no
// longer counts. An account's failures from every address have a row of their own, keyed
// "*|" + account. A row untouched for a day is removed.
class PostgresLogonThrottle final : public LogonThrottle {
public:
    explicit PostgresLogonThrottle(PgPool& pool,
                                   std::chrono::seconds attempt_life = std::chrono::seconds(60));

    std::chrono::milliseconds begin(const std::string& key) override;
    void failed(const std::string& key) override;
    void succeeded(const std::string& key) override;

private:
    void remove_stale(PgConnection& conn);

    PgPool& pool_;
    std::int64_t attempt_life_ms_;
    EveryPeriod sweep_{std::chrono::minutes(1)};
};

} // namespace qorvex::server
