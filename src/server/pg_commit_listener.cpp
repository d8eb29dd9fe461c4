/*
 * Keeps one PostgreSQL connection listening for commits and passes each one heard to a callback. A
 * single thread goes round a cycle of connecting, sending LISTEN, proving the connection with a
 * probe and then polling; a failure at any stage pauses and starts again with a new connection.
 * Callbacks run on that thread. The mutex guards only the stop flag, while hearing_ is atomic so
 * that other threads can read it without the lock.
 */
#include "server/pg_commit_listener.h"

#include "server/log.h"
#include "server/pg_db.h"
#include "server/postgres_metadata_store.h"
#include "server/session_store.h"

namespace qorvex::server {

namespace {

using std::chrono::milliseconds;

// A notification sent through the pool arrives within a round trip or two; a pooler that lost
// the LISTEN never delivers it.
constexpr milliseconds probe_patience{3000};
// Used after a failed connect, a refused LISTEN or a lost connection.
constexpr milliseconds reconnect_pause{2000};
// A connection that cannot be proven is tried again this much later.
constexpr milliseconds unproven_pause{60000};
// Also bounds how long a quiet, healthy listener takes to notice that it is stopping.
constexpr milliseconds poll_period{1000};

// "CONTEXT_ID:RECIPIENT"; false for anything else (a probe included).
bool parse_payload(const std::string& payload, std::int64_t& context_id, std::string& recipient) {
    const auto colon = payload.find(':');
    // At most 18 digits, so the value stays below 10^18 and cannot overflow 64 bits. "12:ab" gives
    // 12 and "ab"; "probe:..." passes this test but fails on its first letter. The recipient may
    // be empty or hold further colons.
    if (colon == 0 || colon == std::string::npos || colon > 18) {
        return false;
    }
    context_id = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (payload[i] < '0' || payload[i] > '9') {
            return false;
        }
        context_id = context_id * 10 + (payload[i] - '0');
    }
    recipient = payload.substr(colon + 1);
    return true;
}

} // namespace

// The thread is the last member declared, so everything run() uses is already built when it
// starts.
PgCommitListener::PgCommitListener(std::string conninfo, Heard heard, Probe probe)
    : conninfo_(std::move(conninfo)), heard_(std::move(heard)), probe_(std::move(probe)),
      thread_([this] { run(); }) {}

PgCommitListener::~PgCommitListener() {
    {
        // Changed under the lock so that pause() cannot test the flag, miss the wake-up and then
        // sleep its full length.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool PgCommitListener::pause(milliseconds length) {
    std::unique_lock lock(mutex_);
    // True only after the full length; a stop already requested returns false at once.
    return !wake_.wait_for(lock, length, [this] { return stopping_; });
}

void PgCommitListener::run() {
    std::string last_problem;
    const auto problem = [&](const std::string& text) {
        hearing_ = false;
        // A problem that repeats is logged once, not on every retry, until its text changes or a
        // connection is proven.
        if (text != last_problem) {
            log_warning("commit notifications: " + text +
                        "; waiting listings look again every 2 s");
            last_problem = text;
        }
    };
    const auto deliver = [this](const std::vector<std::string>& payloads) {
        for (const auto& payload : payloads) {
            std::int64_t context_id = 0;
            std::string recipient;
            if (parse_payload(payload, context_id, recipient)) {
                heard_(context_id, recipient);
            }
        }
    };
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        // Made anew on each turn, since a LISTEN ends with its session.
        PgConnection c(conninfo_);
        if (!c.ok()) {
            problem("cannot connect: " + c.error());
            if (!pause(reconnect_pause)) {
                return;
            }
            continue;
        }
        bool listening = false;
        try {
            // exec() returns false for a plain refusal and throws when the database is in trouble;
            // both count as not listening.
            listening = c.exec(std::string("LISTEN ") + kCommitChannel);
        } catch (const std::exception&) {
        }
        if (!listening) {
            problem("LISTEN refused: " + c.error());
            if (!pause(reconnect_pause)) {
                return;
            }
            continue;
        }
        // A new token for each connection, so a late probe from an earlier turn or another
        // instance proves nothing here.
        const std::string token = "probe:" + new_session_token();
        bool proven = false;
        bool sent = false;
        try {
            // Sent after the LISTEN, because PostgreSQL delivers only to sessions already
            // listening. A probe that fails or throws leaves the connection unproven.
            sent = probe_(token);
        } catch (const std::exception&) {
        }
        if (sent) {
            const auto until = std::chrono::steady_clock::now() + probe_patience;
            while (!proven && std::chrono::steady_clock::now() < until) {
                // Short waits, so that about 15 silent ones fill the 3 seconds of patience.
                auto got = c.notifications(milliseconds(200));
                if (!got) {
                    break;
                }
                for (const auto& payload : *got) {
                    proven = proven || payload == token;
                }
                // Real commits can arrive alongside the probe and would be lost if not passed on
                // now.
                deliver(*got);
            }
        }
        if (!proven) {
            problem("a notification sent through the store did not arrive on the listening "
                    "connection (a pooler in transaction mode? set notify-database to reach "
                    "PostgreSQL itself)");
            if (!pause(unproven_pause)) {
                return;
            }
            continue;
        }
        hearing_ = true;
        // Lets the same problem be logged again if it returns after this success.
        last_problem.clear();
        log_line("commit notifications: listening");
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) {
                    return;
                }
            }
            // An empty list means a quiet period; nullopt means the connection is gone.
            auto got = c.notifications(poll_period);
            if (!got) {
                problem("connection lost: " + c.error());
                break;
            }
            deliver(*got);
        }
        if (!pause(reconnect_pause)) {
            return;
        }
    }
}

} // namespace qorvex::server
