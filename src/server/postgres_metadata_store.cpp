#include "server/postgres_metadata_store.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server/file_rows.h"
#include "server/postgres_job_runs.h"
#include "server/postgres_logon_throttle.h"
#include "server/postgres_schema.h"
#include "server/postgres_sessions.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;
using quorvanel::upper_name;

namespace {

// One row of a result, as read_file_row reads it.
struct PgRow {
    // Held by reference, so a PgRow must not outlive its PgRows; select_files builds one only for
    // the length of a call.
    const PgRows& rows;
    int row;
    std::int64_t integer(int column) const { return rows.integer(row, column); }
    std::string text(int column) const { return rows.text(row, column); }
};

// A statement's values, each named by its "$n" as it is added.
struct Params {
    // The order is the numbering: values[0] is $1, so nothing may be removed or reordered once a
    // placeholder is in the text.
    std::vector<PgValue> values;
    // The first value added gives "$1", the second "$2". Because the returned text carries its own
    // number, clauses may be joined in a different order from the one in which their values were
    // added.
    std::string add(PgValue v) {
        values.push_back(std::move(v));
        return "$" + std::to_string(values.size());
    }
};

// A file-name mask as a bytea LIKE pattern over the upper-cased name: "*" any run, "?" one byte
// (as the service's own matcher counts), LIKE's own characters escaped.
std::string like_pattern(const std::string& mask) {
    // For example "ab_?.*" becomes "AB\__.%": the mask's own underscore is escaped, the question
    // mark turns into a bare underscore and the star into a percent sign.
    std::string out;
    for (char c : upper_name(mask)) {
        if (c == '*') {
            out += '%';
        } else if (c == '?') {
            out += '_';
        } else {
            // The backslash is LIKE's default escape character, so it needs escaping as much as
            // the two wildcards; unescaped it would swallow the character after it.
            if (c == '%' || c == '_' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
    }
    return out;
}

// Adds a half-open range, from included and to excluded. With two values already held, 100 to 200
// on f.entry adds " AND (f.entry >= $3 AND f.entry < $4)", and negate puts NOT before the
// parentheses. The column goes into the text as it is, so it must be a fixed name and never input.
void add_range(std::string& where, Params& p, const std::string& column,
               const std::optional<quorvanel::DateRange>& range) {
    if (!range || (!range->from && !range->to)) {
        // A range without bounds holds every date, so it adds no condition, and its negation can
        // match nothing.
        if (range && range->negate) {
            where += " AND FALSE";
        }
        return;
    }
    std::string cond;
    if (range->from) {
        cond += column + " >= " + p.add(*range->from);
    }
    if (range->to) {
        // The joining AND is needed only when a lower bound came first.
        cond += std::string(cond.empty() ? "" : " AND ") + column + " < " + p.add(*range->to);
    }
    where += range->negate ? " AND NOT (" + cond + ")" : " AND (" + cond + ")";
}

// The filter as a WHERE clause over files f: addressed to the viewer or one of its groups.
std::string filter_sql(const Viewer& viewer, const quorvanel::QueryFilter& q, Params& p) {
    // One placeholder serves each place that needs the viewer's id, so the value is sent once.
    // With an empty Params it is $1 and the context is $2.
    const std::string user = p.add(viewer.user_id);
    // The clause starts without an AND and each later part brings its own in front. The
    // parentheses round the two destination cases matter, since AND binds tighter than OR and
    // later conditions would otherwise apply to the group case alone. Membership is looked up as
    // the query runs, so a member added later also sees the group's earlier files.
    std::string where = "f.context_id = " + p.add(viewer.context_id) +
                        " AND ((f.dest_kind = 0 AND f.dest_id = " + user +
                        ") OR (f.dest_kind = 1 AND f.dest_id IN (SELECT group_id FROM members "
                        "WHERE user_id = " +
                        user + ")))";
    if (!any_name(q.destination)) {
        where += " AND f.dest_name = " + p.add(upper_name(q.destination));
    }
    if (!any_name(q.origin)) {
        where += " AND f.origin = " + p.add(upper_name(q.origin));
    }
    // These masks let every name through, so the LIKE is spared. "*.*" would give the same result
    // the long way: "%.%", with "%" as the second choice added below.
    if (!q.name_mask.empty() && q.name_mask != "*.*" && q.name_mask != "*") {
        // "rep.*" yields "REP.%" and then "REP" as well. The test for a trailing ".%" cannot
        // mistake a literal percent sign for a star, because a literal one has a backslash before
        // it.
        std::string pattern = like_pattern(q.name_mask);
        where += " AND (f.name_key LIKE " + p.add(PgBytes{pattern});
        // "NAME.*" also matches "NAME", as the service's matcher allows.
        if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".%") == 0) {
            where += " OR f.name_key LIKE " + p.add(PgBytes{pattern.substr(0, pattern.size() - 2)});
        }
        where += ")";
    }
    // For a file sent to a group, a receipt by any user counts; for one sent to a user, only that
    // user's own receipt does.
    constexpr const char* by_destination =
        "EXISTS (SELECT 1 FROM received r WHERE r.isn = f.isn AND "
        "(f.dest_kind = 1 OR r.user_id = f.dest_id))";
    // 1 asks for files their destination has received, 2 for those it has not; other values add no
    // condition.
    if (q.status_destination == 1) {
        where += std::string(" AND ") + by_destination;
    } else if (q.status_destination == 2) {
        where += std::string(" AND NOT ") + by_destination;
    }
    // This looks at the viewer's own receipt, which for a group file can differ from the test
    // above: another member may have fetched it while the viewer has not. 0 adds nothing, 1 asks
    // for received files, and the remaining values for those not received.
    if (q.status_logon != 0) {
        where += std::string(q.status_logon == 1 ? " AND " : " AND NOT ") +
                 "EXISTS (SELECT 1 FROM received r WHERE r.isn = f.isn AND r.user_id = " + user +
                 ")";
    }
    add_range(where, p, "f.entry", q.entry);
    // Control numbers of zero or below mean that the filter does not ask for one.
    if (q.control > 0) {
        where += " AND f.control = " + p.add(q.control);
    }
    // A listing shows either purged files or live ones, never a mix, because purge_type is 0
    // exactly for the live ones. The kind of purge, who did it and its date are looked at only on
    // the purged side.
    if (q.purged) {
        where += " AND f.purge_type <> 0";
        // 0 leaves the kind open; the condition above has already ruled out live files.
        if (q.purge_type != 0) {
            where += " AND f.purge_type = " + p.add(std::int64_t{q.purge_type});
        }
        if (!any_name(q.purged_by)) {
            where += " AND f.purged_by = " + p.add(upper_name(q.purged_by));
        }
        add_range(where, p, "f.purge_date", q.purge_date);
    } else {
        where += " AND f.purge_type = 0";
    }
    if (q.receipts == 1) {
        where += " AND f.receipt <> 0";
    } else if (q.receipts == 2) {
        where += " AND f.receipt = 0";
    }
    if (q.isn > 0) {
        where += " AND f.isn = " + p.add(q.isn);
    }
    return where;
}

// Runs the one SELECT behind every file listing. The where text comes last in the statement, so
// callers may end it with ORDER BY and LIMIT. The LEFT JOIN keeps files the viewer has not
// received, so viewer_user affects the joined columns and not which files come back. A failed
// statement gives an empty list, as no match does.
std::vector<StoredFile> select_files(PgConnection& c, const std::string& where, Params& p,
                                     std::int64_t viewer_user) {
    // Must be added before p.values is passed on. Its number is the highest although it stands
    // early in the text, which is fine because PostgreSQL goes by number and not by position.
    const std::string viewer = p.add(viewer_user);
    PgRows rows = c.run(std::string("SELECT ") + file_columns +
                            "FROM files f JOIN contexts c ON c.id = f.context_id "
                            "LEFT JOIN received rv ON rv.isn = f.isn AND rv.user_id = " +
                            viewer + " WHERE " + where,
                        p.values);
    std::vector<StoredFile> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.push_back(read_file_row(PgRow{rows, i}));
    }
    return out;
}

// A failed statement and an empty result both come back as nullopt, so callers that must tell them
// apart have to look at the rows themselves.
std::optional<std::int64_t> one_integer(const PgRows& rows) {
    if (!rows.ok() || rows.size() == 0) {
        return std::nullopt;
    }
    return rows.integer(0, 0);
}

// With lock the row stays locked until the transaction ends, so it is worth asking for only inside
// one; on its own the statement would release the lock as soon as it finished.
std::optional<std::int64_t> context_id(PgConnection& c, const std::string& name,
                                       bool lock = false) {
    return one_integer(c.run(lock ? "SELECT id FROM contexts WHERE name = $1 FOR UPDATE"
                                  : "SELECT id FROM contexts WHERE name = $1",
                             {upper_name(name)}));
}

std::optional<std::int64_t> user_id(PgConnection& c, std::int64_t context,
                                    const std::string& login) {
    return one_integer(c.run("SELECT id FROM users WHERE context_id = $1 AND login = $2",
                             {context, upper_name(login)}));
}

// Looks a name up among users and groups at once and tells them apart by the first column, 0 for a
// user and 1 for a group. The cast to bigint is needed because integers are read as whole bigint
// columns and a bare 0 would be a 4-byte integer. Reading only the first row suffices while
// add_user and add_group keep a name from being used twice in a context.
std::optional<Principal> principal(PgConnection& c, std::int64_t context, const std::string& name) {
    PgRows rows = c.run("SELECT 0::bigint, id, login FROM users WHERE context_id = $1 AND "
                        "login = $2 UNION ALL SELECT 1, id, name FROM groups WHERE "
                        "context_id = $1 AND name = $2",
                        {context, upper_name(name)});
    if (!rows.ok() || rows.size() == 0) {
        return std::nullopt;
    }
    return Principal{rows.integer(0, 0) == 0 ? PrincipalKind::user : PrincipalKind::group,
                     rows.integer(0, 1), rows.text(0, 2)};
}

std::optional<Template> template_row(PgConnection& c, std::int64_t context, int code) {
    PgRows rows = c.run("SELECT code, description, text FROM templates WHERE context_id = $1 AND "
                        "code = $2",
                        {context, std::int64_t{code}});
    if (!rows.ok() || rows.size() == 0) {
        return std::nullopt;
    }
    return Template{static_cast<int>(rows.integer(0, 0)), rows.text(0, 1), rows.text(0, 2)};
}

bool duplicate(PgConnection& c, std::int64_t context, const std::string& name,
               const std::string& sha256, const Principal& destination) {
    PgRows rows = c.run("SELECT 1 FROM files WHERE context_id = $1 AND dest_kind = $2 AND "
                        "dest_id = $3 AND name = $4 AND sha256 = $5 AND purge_type = 0",
                        {context, static_cast<std::int64_t>(destination.kind), destination.id,
                         PgBytes{name}, sha256});
    return rows.ok() && rows.size() > 0;
}

// The advisory lock an upload's insert holds (shared) until its transaction ends, named by the
// database's own hash of its content's identifier: the one thing a look for a lost insert has
// to wait for, and nothing another upload waits for.
#define QORVEX_UPLOAD_LOCK(id) "hashtextextended(" id "::text, 0)"

// The row of a file with its control number, in one statement: the number is drawn from the
// context's sequence, so nothing is held that another upload of the context waits for. The
// duplicate rule is the unique index files_unpurged, asked as the arbiter of the insert itself
// (a separate look may be planned over every file of the destination): an equal upload still
// on its way is waited for, and the row goes in only if that one did not commit. A refused
// duplicate leaves its drawn number unused. xid is the transaction's, for finding out after a
// lost COMMIT answer whether it committed.
constexpr const char* insert_file_sql =
    "WITH held AS (SELECT pg_advisory_xact_lock_shared(" QORVEX_UPLOAD_LOCK(
        "$22") ")) "
               "INSERT INTO files(context_id, control, name, name_key, description, origin, "
               "origin_user_id, "
               "dest_kind, dest_id, dest_name, size, stored_size, sha256, crypt, entry, receipt, "
               "related_isn, delivery_confirmation, protocol_code, protocol_data, download_folder, "
               "force_folder, content_id) "
               "SELECT $1::bigint, nextval(format('context_control_%s', $1::bigint)::regclass), "
               "$2, $3, $4, "
               "$5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $20, $21, "
               "$22 "
               "FROM held ON CONFLICT (context_id, dest_kind, dest_id, name, sha256) WHERE "
               "purge_type = 0 "
               "DO NOTHING RETURNING isn, control, txid_current()";

enum class Inserted { row, duplicate, failed };
Inserted insert_row(PgConnection& c, const NewFile& f, std::int64_t& isn, std::int64_t& control,
                    std::int64_t& xid) {
    PgRows inserted(c.run(insert_file_sql, {f.context_id,
                                            PgBytes{f.name},
                                            PgBytes{upper_name(f.name)},
                                            PgBytes{f.description},
                                            upper_name(f.origin),
                                            f.origin_user_id,
                                            static_cast<std::int64_t>(f.destination.kind),
                                            f.destination.id,
                                            f.destination.name,
                                            f.size,
                                            f.stored_size,
                                            f.sha256,
                                            std::int64_t{f.crypt},
                                            f.entry,
                                            std::int64_t{f.receipt},
                                            f.related_isn,
                                            std::int64_t{f.delivery_confirmation ? 1 : 0},
                                            std::int64_t{f.protocol_code},
                                            PgBytes{f.protocol_data},
                                            PgBytes{f.download_folder},
                                            std::int64_t{f.force_folder ? 1 : 0},
                                            f.content_id}));
    if (!inserted.ok()) {
        return inserted.state() == "23505" ? Inserted::duplicate : Inserted::failed;
    }
    if (inserted.size() == 0) {
        return Inserted::duplicate;
    }
    if (inserted.size() != 1) {
        return Inserted::failed;
    }
    isn = inserted.integer(0, 0);
    control = inserted.integer(0, 1);
    xid = inserted.integer(0, 2);
    return Inserted::row;
}

// After a COMMIT whose answer was lost: whether transaction xid committed, asked once it has
// ended (a backend ended while its commit waited for a standby still finishes it). The
// connection is opened again for the question. StoreUnavailable when the answer cannot be had:
// the caller must then keep whatever the transaction's rows would point at.
bool lost_commit_committed(PgConnection& c, std::int64_t xid) {
    constexpr auto patience = std::chrono::seconds(10);
    const auto until = std::chrono::steady_clock::now() + patience;
    c.revive();
    for (;;) {
        PgRows rows = c.run("SELECT txid_status($1)", {xid});
        const std::string status = rows.ok() && rows.size() == 1 ? rows.text(0, 0) : "";
        if (status == "committed") {
            return true;
        }
        if (status == "aborted") {
            return false;
        }
        if (std::chrono::steady_clock::now() >= until) {
            c.fail("the outcome of transaction " + std::to_string(xid) + " is not known (" +
                   (status.empty() ? "no answer" : status) + ")");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// After an insert_row whose answer was lost with its connection: whether its row went in, by the
// content's identifier the instance chose before sending it. The insert holds its content's
// advisory lock until it ends, so once that lock can be had the lost one is over, committed or
// not. StoreUnavailable when that cannot be found out in time: the content must then stay.
bool lost_insert_committed(PgConnection& c, const NewFile& f, std::int64_t& isn,
                           std::int64_t& control) {
    c.revive();
    // Rolled back, not committed: a commit that waits for a standby is what may have lost the
    // answer in the first place.
    if (!c.exec("BEGIN")) {
        c.fail("cannot begin a transaction");
    }
    PgRows locked = c.run("SELECT set_config('lock_timeout', '10s', true)");
    if (locked.ok()) {
        locked =
            c.run("SELECT pg_advisory_xact_lock(" QORVEX_UPLOAD_LOCK("$1") ")", {f.content_id});
    }
    c.exec("ROLLBACK");
    if (!locked.ok()) {
        c.fail("the outcome of the upload of content " + f.content_id +
               " is not known: " + locked.message());
    }
    PgRows row = c.run("SELECT isn, control FROM files WHERE context_id = $1 AND content_id = $2",
                       {f.context_id, f.content_id});
    if (!row.ok()) {
        c.fail("the outcome of the upload of content " + f.content_id +
               " is not known: " + row.message());
    }
    if (row.size() == 0) {
        return false;
    }
    isn = row.integer(0, 0);
    control = row.integer(0, 1);
    return true;
}

// The code a transaction's body chose, unless the transaction itself failed after it.
int committed_code(bool committed, int code) {
    // Only a success is overruled: when the body chose rc::ok but COMMIT failed, the caller gets
    // rc::server_write. A refusal such as rc::duplicate also ends uncommitted, by rollback, and
    // keeps its own code.
    return !committed && code == rc::ok ? rc::server_write : code;
}

// A statement meant to change one row: 0 when it did, unchanged when it changed none (the row
// was there, or was not), rc::exception when it failed.
int one_change(const PgRows& rows, int unchanged) {
    if (!rows.ok()) {
        return rc::exception;
    }
    return rows.changed() == 1 ? rc::ok : unchanged;
}

// An account change of one context, body's result code, committed only when that is 0. READ
// COMMITTED with the context row locked (FOR UPDATE): account changes of one context take turns
// across instances, so a check that a name is free still holds when the row goes in.
int account_change(PgPool& pool, const std::string& context,
                   const std::function<int(PgConnection&, std::int64_t)>& body) {
    auto c = pool.take();
    // This stays the answer when the transaction cannot even begin and the body never runs.
    int code = rc::server_write;
    bool committed = pg_transaction(*c, "READ COMMITTED", [&](PgConnection& t) {
        // The lock has to come before body's checks. The lambda may run again after a
        // serialization failure, so body should work only through the connection it is given and
        // keep nothing from an earlier run.
        auto ctx = context_id(t, context, true);
        code = ctx ? body(t, *ctx) : rc::context_not_found;
        return code == rc::ok;
    });
    return committed_code(committed, code);
}

// Takes the first column of each row; a failed result has no rows and gives an empty list.
std::vector<std::string> texts(const PgRows& rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.push_back(rows.text(i, 0));
    }
    return out;
}

} // namespace

PostgresMetadataStore::PostgresMetadataStore(const std::string& conninfo, std::size_t connections)
    : pool_(conninfo, connections) {
    if (!pool_.ok()) {
        error_ = "cannot connect to " + describe_conninfo(conninfo) + ": " + pool_.error();
        return;
    }
    int version = -1;
    try {
        auto c = pool_.take();
        version = stored_schema_version(*c);
    } catch (const StoreUnavailable& e) {
        error_ = "database " + describe_conninfo(conninfo) + " failed: " + e.what();
        return;
    }
    if (version != postgres_schema_version()) {
        error_ = "database " + describe_conninfo(conninfo) + " holds schema version " +
                 std::to_string(version) + ", this program needs " +
                 std::to_string(postgres_schema_version()) + " (quorvaneld admin schema-update)";
        return;
    }
    ok_ = true;
}

bool PostgresMetadataStore::ping() {
    return unready_reason().empty();
}

std::string PostgresMetadataStore::unready_reason() {
    // Short beside the balancer's check interval, long beside a healthy server's answer.
    constexpr std::chrono::milliseconds bound(1500);
    // Requests that failed on the database a moment ago count as much as the probe: a server
    // at its connection limit may still answer the one connection the probe holds.
    if (std::string failed = pool_.failures().within(std::chrono::seconds(3)); !failed.empty()) {
        return "database failure: " + failed;
    }
    std::unique_ptr<PgPool::Lease> lease;
    try {
        lease = pool_.take_within(bound);
    } catch (const StoreUnavailable& e) {
        return std::string("database failure: ") + e.what();
    }
    if (!lease) {
        return "metadata store not answering";
    }
    auto version = (**lease).probe(bound, "SELECT max(version) FROM schema_version");
    if (!version) {
        lease->discard();
        return "metadata store not answering";
    }
    // A schema updated under a running instance (or rolled back) is one its statements may not
    // fit: it takes no uploads until it runs the program that knows that schema.
    if (*version != std::to_string(postgres_schema_version())) {
        return "database schema version " + *version + ", this program needs " +
               std::to_string(postgres_schema_version());
    }
    return {};
}

int PostgresMetadataStore::create_context(const std::string& name) {
    auto c = pool_.take();
    int code = rc::server_write;
    // The context and the sequence of its control numbers exist together or not at all.
    bool committed = pg_transaction(*c, "READ COMMITTED", [&](PgConnection& t) {
        PgRows added = t.run("INSERT INTO contexts(name) VALUES ($1) ON CONFLICT (name) DO NOTHING "
                             "RETURNING id",
                             {upper_name(name)});
        if (!added.ok()) {
            code = rc::exception;
            return false;
        }
        if (added.size() == 0) {
            code = rc::context_exists;
            return false;
        }
        code = t.exec("CREATE SEQUENCE context_control_" + std::to_string(added.integer(0, 0)))
                   ? rc::ok
                   : rc::exception;
        return code == rc::ok;
    });
    return committed_code(committed, code);
}

int PostgresMetadataStore::add_user(const std::string& context, const std::string& login,
                                    const std::string& full_name,
                                    const std::string& password_hash) {
    return account_change(pool_, context, [&](PgConnection& t, std::int64_t ctx) {
        // principal looks at groups as well, so a login equal to a group's name is refused with
        // rc::user_exists.
        if (principal(t, ctx, login)) {
            return rc::user_exists;
        }
        // A plain INSERT either adds its row or fails, so the code for an unchanged table is not
        // expected and is simply rc::exception.
        return one_change(t.run("INSERT INTO users(context_id, login, full_name, password_hash) "
                                "VALUES ($1, $2, $3, $4)",
                                {ctx, upper_name(login), PgBytes{full_name}, password_hash}),
                          rc::exception);
    });
}

int PostgresMetadataStore::set_password(const std::string& context, const std::string& login,
                                        const std::string& password_hash) {
    auto c = pool_.take();
    auto ctx = context_id(*c, context);
    if (!ctx) {
        return rc::context_not_found;
    }
    // The user is not looked up beforehand: an UPDATE that changes no row already says there is
    // none, even if the user was removed a moment ago.
    return one_change(
        c->run("UPDATE users SET password_hash = $1 WHERE context_id = $2 AND login = $3",
               {password_hash, *ctx, upper_name(login)}),
        rc::user_not_found);
}

int PostgresMetadataStore::remove_user(const std::string& context, const std::string& login) {
    // Under the context's lock no member-add of this user slips in between the two deletes.
    return account_change(pool_, context, [&](PgConnection& t, std::int64_t ctx) {
        auto user = user_id(t, ctx, login);
        if (!user) {
            return rc::user_not_found;
        }
        // Memberships go first, so none is left pointing at a missing user. If the first DELETE
        // fails the second is not tried, and the code returned makes the transaction roll back.
        bool removed = t.run("DELETE FROM members WHERE user_id = $1", {*user}).ok() &&
                       t.run("DELETE FROM users WHERE id = $1", {*user}).ok();
        return removed ? rc::ok : rc::server_write;
    });
}

int PostgresMetadataStore::add_group(const std::string& context, const std::string& name) {
    return account_change(pool_, context, [&](PgConnection& t, std::int64_t ctx) {
        // Users and groups share one name space: a destination name must be unambiguous.
        if (principal(t, ctx, name)) {
            return rc::group_exists;
        }
        return one_change(
            t.run("INSERT INTO groups(context_id, name) VALUES ($1, $2)", {ctx, upper_name(name)}),
            rc::exception);
    });
}

int PostgresMetadataStore::add_member(const std::string& context, const std::string& group,
                                      const std::string& login) {
    return account_change(pool_, context, [&](PgConnection& t, std::int64_t ctx) {
        auto g = principal(t, ctx, group);
        // A user's name is found by principal too, so the kind must be checked; without that, a
        // user's id could be stored as a group_id.
        if (!g || g->kind != PrincipalKind::group) {
            return rc::group_not_found;
        }
        // Looks among users only, so a group cannot become a member of another group.
        auto user = user_id(t, ctx, login);
        if (!user) {
            return rc::user_not_found;
        }
        return one_change(t.run("INSERT INTO members(group_id, user_id) VALUES ($1, $2) "
                                "ON CONFLICT DO NOTHING",
                                {g->id, *user}),
                          rc::already_member);
    });
}

int PostgresMetadataStore::add_template(const std::string& context, const Template& t) {
    auto c = pool_.take();
    auto ctx = context_id(*c, context);
    if (!ctx) {
        return rc::context_not_found;
    }
    // An existing template is left as it was and reported with rc::template_exists; this call does
    // not replace its text.
    return one_change(c->run("INSERT INTO templates(context_id, code, description, text) VALUES "
                             "($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                             {*ctx, std::int64_t{t.code}, PgBytes{t.description}, PgBytes{t.text}}),
                      rc::template_exists);
}

// Unlike add_template this overwrites: a second rule for the same origin and destination replaces
// the code of the first. Either side may be "*", which template_for treats as matching anything.
int PostgresMetadataStore::add_template_rule(const std::string& context, const std::string& origin,
                                             const std::string& destination, int code) {
    auto c = pool_.take();
    auto ctx = context_id(*c, context);
    if (!ctx) {
        return rc::context_not_found;
    }
    if (!template_row(*c, *ctx, code)) {
        return rc::template_not_found;
    }
    return c->run("INSERT INTO template_rules(context_id, origin, destination, code) VALUES "
                  "($1, $2, $3, $4) ON CONFLICT (context_id, origin, destination) DO UPDATE SET "
                  "code = EXCLUDED.code",
                  {*ctx, upper_name(origin), upper_name(destination), std::int64_t{code}})
                   .ok()
               ? rc::ok
               : rc::exception;
}

std::optional<std::int64_t> PostgresMetadataStore::find_context(const std::string& name) {
    auto c = pool_.take();
    return context_id(*c, name);
}

std::optional<UserRow> PostgresMetadataStore::find_user(const std::string& context,
                                                        const std::string& login) {
    auto c = pool_.take();
    // The columns are selected in the order in which UserRow is filled below, so the two lists
    // must change together.
    PgRows rows = c->run("SELECT u.id, u.context_id, c.name, u.login, u.full_name, "
                         "u.password_hash FROM users u JOIN contexts c ON c.id = u.context_id "
                         "WHERE c.name = $1 AND u.login = $2",
                         {upper_name(context), upper_name(login)});
    if (!rows.ok() || rows.size() == 0) {
        return std::nullopt;
    }
    return UserRow{rows.integer(0, 0), rows.integer(0, 1), rows.text(0, 2),
                   rows.text(0, 3),    rows.text(0, 4),    rows.text(0, 5)};
}

std::vector<std::string> PostgresMetadataStore::context_names() {
    auto c = pool_.take();
    return texts(c->run("SELECT name FROM contexts ORDER BY name COLLATE \"C\""));
}

std::vector<UserRow> PostgresMetadataStore::context_users(std::int64_t context) {
    auto c = pool_.take();
    PgRows rows = c->run("SELECT u.id, u.context_id, c.name, u.login, u.full_name, "
                         "u.password_hash FROM users u JOIN contexts c ON c.id = u.context_id "
                         "WHERE u.context_id = $1 ORDER BY u.login COLLATE \"C\"",
                         {context});
    std::vector<UserRow> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.push_back({rows.integer(i, 0), rows.integer(i, 1), rows.text(i, 2), rows.text(i, 3),
                       rows.text(i, 4), rows.text(i, 5)});
    }
    return out;
}

std::optional<std::string> PostgresMetadataStore::stored_password(std::int64_t user) {
    auto c = pool_.take();
    PgRows rows = c->run("SELECT password_hash FROM users WHERE id = $1", {user});
    if (!rows.ok() || rows.size() == 0) {
        return std::nullopt;
    }
    return rows.text(0, 0);
}

std::vector<std::string> PostgresMetadataStore::groups_of(std::int64_t user) {
    auto c = pool_.take();
    // Byte order, whatever collation the database was created with.
    return texts(c->run("SELECT g.name FROM members m JOIN groups g ON g.id = m.group_id "
                        "WHERE m.user_id = $1 ORDER BY g.name COLLATE \"C\"",
                        {user}));
}

std::optional<Principal> PostgresMetadataStore::find_principal(std::int64_t context,
                                                               const std::string& name) {
    auto c = pool_.take();
    return principal(*c, context, name);
}

bool PostgresMetadataStore::is_member(std::int64_t user, std::int64_t group) {
    auto c = pool_.take();
    PgRows rows =
        c->run("SELECT 1 FROM members WHERE group_id = $1 AND user_id = $2", {group, user});
    return rows.ok() && rows.size() > 0;
}

// Takes no lock, so the answer may be out of date as soon as it is given. insert_file repeats the
// check under the context's lock, and that one decides.
bool PostgresMetadataStore::has_duplicate(std::int64_t context, const std::string& name,
                                          const std::string& sha256, const Principal& destination) {
    auto c = pool_.take();
    return duplicate(*c, context, name, sha256, destination);
}

// A notification goes in a transaction of its own, after the row's commit, and that transaction
// does not wait for its flush: the database orders notifying commits under one lock for the
// whole cluster, held until the commit is flushed (and replicated, when replication is
// synchronous), so a notification in the upload's own transaction would make every upload of
// every instance commit one at a time, and a held commit hold up all the others. A notification
// lost with a crash only leaves a waiting listing to its bound.
namespace {
bool send_notification(PgConnection& c, const std::string& payload) {
    try {
        return c
            .run("SELECT set_config('synchronous_commit', 'off', true), pg_notify($1, $2)",
                 {std::string(kCommitChannel), payload})
            .ok();
    } catch (const StoreUnavailable&) {
        return false;
    }
}
} // namespace

bool PostgresMetadataStore::notify(const std::string& payload) {
    auto c = pool_.take();
    return send_notification(*c, payload);
}

int PostgresMetadataStore::insert_file(const NewFile& f, std::int64_t& isn, std::int64_t& control) {
    auto c = pool_.take();
    std::int64_t xid = 0;
    // One statement on its own, committed as it ends: nothing another upload waits for is held
    // across the client's round trips or the commit, and the duplicate rule is the index's,
    // which sees every file committed or on its way.
    try {
        switch (insert_row(*c, f, isn, control, xid)) {
        case Inserted::row:
            // Heard by the instances whose listings wait for this recipient.
            send_notification(*c, std::to_string(f.context_id) + ":" + f.destination.name);
            return rc::ok;
        case Inserted::duplicate:
            return rc::duplicate;
        case Inserted::failed:
            return rc::server_write;
        }
    } catch (const StoreUnavailable&) {
        if (!c->broken()) {
            // The database refused the statement (full, read-only): nothing went in.
            throw;
        }
    }
    // The connection went with the statement in flight, its commit perhaps done: the caller
    // removes the content on any answer but 0, so the row is looked for first.
    return lost_insert_committed(*c, f, isn, control) ? rc::ok : rc::too_many_connections;
}

// The file is found by isn alone, whether live or purged. viewer_user only picks whose receipt is
// joined to it.
std::optional<StoredFile> PostgresMetadataStore::get_file(std::int64_t isn,
                                                          std::int64_t viewer_user) {
    auto c = pool_.take();
    Params p;
    auto rows = select_files(*c, "f.isn = " + p.add(isn), p, viewer_user);
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

// Pages by isn and not by offset: pass the isn of the last file received as after_isn to get the
// next page. Files added or purged between two calls therefore do not shift the pages. A limit
// below zero is raised to 0, which gives no rows, because PostgreSQL rejects a negative LIMIT.
std::vector<StoredFile> PostgresMetadataStore::query(const Viewer& viewer,
                                                     const quorvanel::QueryFilter& filter,
                                                     std::int64_t after_isn, int limit) {
    auto c = pool_.take();
    Params p;
    std::string where = filter_sql(viewer, filter, p);
    where += " AND f.isn > " + p.add(after_isn) + " ORDER BY f.isn LIMIT " +
             p.add(std::int64_t{std::max(limit, 0)});
    return select_files(*c, where, p, viewer.user_id);
}

// Uses the same filter as query but without its paging, so it gives the total over all pages. A
// failed statement counts as 0.
std::int64_t PostgresMetadataStore::count(const Viewer& viewer,
                                          const quorvanel::QueryFilter& filter) {
    auto c = pool_.take();
    Params p;
    std::string where = filter_sql(viewer, filter, p);
    return one_integer(c->run("SELECT count(*) FROM files f WHERE " + where, p.values)).value_or(0);
}

std::vector<StoredFile> PostgresMetadataStore::context_files(std::int64_t context) {
    auto c = pool_.take();
    Params p;
    // Purged files are included, since no condition on purge_type is added. The viewer id 0 only
    // fills the place in the receipt join.
    return select_files(*c, "f.context_id = " + p.add(context) + " ORDER BY f.isn", p, 0);
}

int PostgresMetadataStore::mark_received(std::int64_t isn, std::int64_t user, std::int64_t now,
                                         const NewFile* receipt, bool& first) {
    auto c = pool_.take();
    first = false;
    std::int64_t xid = 0;
    // READ COMMITTED: the primary key decides which of two instances marks first; the loser's
    // INSERT waits for the winner's commit and then changes nothing, so one receipt is written.
    PgOutcome outcome = pg_transaction_outcome(*c, "READ COMMITTED", [&](PgConnection& t) {
        PgRows mark = t.run("INSERT INTO received(isn, user_id, date) VALUES ($1, $2, $3) "
                            "ON CONFLICT DO NOTHING RETURNING txid_current()",
                            {isn, user, now});
        if (!mark.ok()) {
            return false;
        }
        first = mark.size() == 1;
        xid = first ? mark.integer(0, 0) : 0;
        std::int64_t receipt_isn = 0, control = 0;
        return !first || receipt == nullptr ||
               insert_row(t, *receipt, receipt_isn, control, xid) == Inserted::row;
    });
    // A mark that was already there wrote nothing, so only a first mark's commit can be lost;
    // its receipt's content must stay when it did commit.
    bool stored = outcome == PgOutcome::committed ||
                  (outcome == PgOutcome::unknown && (!first || lost_commit_committed(*c, xid)));
    if (!stored) {
        first = false;
        return rc::server_write;
    }
    return rc::ok;
}

// type must not be 0, because that value marks a live file. An isn that does not exist changes no
// row either and so also gives rc::purged.
int PostgresMetadataStore::set_purged(std::int64_t isn, int type, const std::string& by,
                                      std::int64_t now) {
    auto c = pool_.take();
    // One statement: its row lock makes a second purge of the same file change nothing.
    PgRows rows = c->run("UPDATE files SET purge_type = $1, purge_date = $2, purged_by = $3 "
                         "WHERE isn = $4 AND purge_type = 0",
                         {std::int64_t{type}, now, upper_name(by), isn});
    if (!rows.ok()) {
        return rc::server_write;
    }
    return rows.changed() == 1 ? rc::ok : rc::purged;
}

// Purges every live file whose entry is strictly before entry_before, in all contexts, and returns
// how many there were. Files already purged keep their first date and type. A failed statement
// returns 0.
std::int64_t PostgresMetadataStore::auto_purge(std::int64_t entry_before, std::int64_t now) {
    auto c = pool_.take();
    PgRows rows = c->run("UPDATE files SET purge_type = 2, purge_date = $1, purged_by = '' "
                         "WHERE purge_type = 0 AND entry < $2",
                         {now, entry_before});
    return rows.ok() ? rows.changed() : 0;
}

// Pairs of isn and content id for files purged strictly before the given time whose content is
// still marked present. A file keeps turning up here until content_discarded is called for it, so
// an interrupted clean-up can be picked up again.
std::vector<std::pair<std::int64_t, std::string>>
PostgresMetadataStore::contents_to_discard(std::int64_t purged_before) {
    auto c = pool_.take();
    PgRows rows = c->run("SELECT isn, content_id FROM files WHERE purge_type <> 0 AND "
                         "content_present = 1 AND purge_date < $1",
                         {purged_before});
    std::vector<std::pair<std::int64_t, std::string>> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.emplace_back(rows.integer(i, 0), rows.text(i, 1));
    }
    return out;
}

// Only the flag changes; the file's row stays and can still be listed as purged. True means that
// the statement ran, not that a file with this isn exists.
bool PostgresMetadataStore::content_discarded(std::int64_t isn) {
    auto c = pool_.take();
    return c->run("UPDATE files SET content_present = 0 WHERE isn = $1", {isn}).ok();
}

std::optional<std::vector<std::string>> PostgresMetadataStore::content_ids() {
    auto c = pool_.take();
    PgRows rows = c->run("SELECT content_id FROM files WHERE content_present = 1");
    if (!rows.ok()) {
        return std::nullopt;
    }
    return texts(rows);
}

std::vector<Template> PostgresMetadataStore::templates(std::int64_t context) {
    auto c = pool_.take();
    PgRows rows = c->run("SELECT code, description, text FROM templates WHERE context_id = $1 "
                         "ORDER BY code",
                         {context});
    std::vector<Template> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.push_back({static_cast<int>(rows.integer(i, 0)), rows.text(i, 1), rows.text(i, 2)});
    }
    return out;
}

std::optional<Template> PostgresMetadataStore::find_template(std::int64_t context, int code) {
    auto c = pool_.take();
    return template_row(*c, context, code);
}

// For A to B the sort puts A x B first with 0 stars, then A x "*" and "*" x B with one each, then
// "*" x "*" with two. The second sort key breaks the tie: false sorts before true, so the rule
// that names the origin beats the one that names the destination. No matching rule gives nullopt.
std::optional<int> PostgresMetadataStore::template_for(std::int64_t context,
                                                       const std::string& origin,
                                                       const std::string& destination) {
    auto c = pool_.take();
    // The most specific rule wins: exact pair, then one side "*", then "*" x "*".
    auto code = one_integer(c->run(
        "SELECT code FROM template_rules WHERE context_id = $1 AND (origin = $2 OR origin = '*') "
        "AND (destination = $3 OR destination = '*') ORDER BY (origin = '*')::int + "
        "(destination = '*')::int, origin = '*' LIMIT 1",
        {context, upper_name(origin), upper_name(destination)}));
    if (!code) {
        return std::nullopt;
    }
    // Narrowing loses nothing for rules written by add_template_rule, which takes the code as an
    // int.
    return static_cast<int>(*code);
}

std::unique_ptr<SessionStore>
PostgresMetadataStore::session_store(std::chrono::seconds idle_limit,
                                     std::chrono::seconds absolute_limit) {
    return std::make_unique<PostgresSessionStore>(pool_, idle_limit, absolute_limit);
}

std::unique_ptr<LogonThrottle> PostgresMetadataStore::logon_throttle() {
    return std::make_unique<PostgresLogonThrottle>(pool_);
}

bool PostgresMetadataStore::run_periodic(const std::string& job, std::chrono::seconds period,
                                         const std::function<void()>& work) {
    return run_postgres_job(pool_, job, period, work);
}

} // namespace qorvex::server
