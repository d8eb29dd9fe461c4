#include "server/sqlite_metadata_store.h"

#include <algorithm>
#include <iterator>

#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server/file_rows.h"
#include "server/session_table.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;
using quorvanel::upper_name;

namespace {

// Run at every start; IF NOT EXISTS leaves present tables as they are, so a column added here does
// not reach an existing database. A purge_type of 0 marks a file as still waiting. dest_kind is 0
// for a user and 1 for a group, and dest_id is an id of that kind. AUTOINCREMENT keeps an isn from
// being used twice, and the key of received allows one row for a file and user.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS contexts(
    id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, next_control INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS users(
    id INTEGER PRIMARY KEY, context_id INTEGER NOT NULL REFERENCES contexts(id),
    login TEXT NOT NULL, full_name TEXT NOT NULL, password_hash TEXT NOT NULL,
    UNIQUE(context_id, login));
CREATE TABLE IF NOT EXISTS groups(
    id INTEGER PRIMARY KEY, context_id INTEGER NOT NULL REFERENCES contexts(id),
    name TEXT NOT NULL, UNIQUE(context_id, name));
CREATE TABLE IF NOT EXISTS members(
    group_id INTEGER NOT NULL REFERENCES groups(id), user_id INTEGER NOT NULL REFERENCES users(id),
    PRIMARY KEY(group_id, user_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS members_user ON members(user_id, group_id);
CREATE TABLE IF NOT EXISTS files(
    isn INTEGER PRIMARY KEY AUTOINCREMENT, context_id INTEGER NOT NULL REFERENCES contexts(id),
    control INTEGER NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,
    origin TEXT NOT NULL, origin_user_id INTEGER NOT NULL,
    dest_kind INTEGER NOT NULL, dest_id INTEGER NOT NULL, dest_name TEXT NOT NULL,
    size INTEGER NOT NULL, stored_size INTEGER NOT NULL, sha256 TEXT NOT NULL,
    crypt INTEGER NOT NULL, entry INTEGER NOT NULL,
    purge_type INTEGER NOT NULL DEFAULT 0, purge_date INTEGER NOT NULL DEFAULT 0,
    purged_by TEXT NOT NULL DEFAULT '',
    receipt INTEGER NOT NULL, related_isn INTEGER NOT NULL,
    delivery_confirmation INTEGER NOT NULL, protocol_code INTEGER NOT NULL,
    protocol_data TEXT NOT NULL, download_folder TEXT NOT NULL, force_folder INTEGER NOT NULL,
    content_id TEXT NOT NULL, content_present INTEGER NOT NULL DEFAULT 1);
CREATE INDEX IF NOT EXISTS files_destination ON files(dest_kind, dest_id, isn);
CREATE INDEX IF NOT EXISTS files_duplicate ON files(context_id, dest_kind, dest_id, name, sha256);
CREATE INDEX IF NOT EXISTS files_purge ON files(purge_type, entry);
CREATE TABLE IF NOT EXISTS received(
    isn INTEGER NOT NULL, user_id INTEGER NOT NULL, date INTEGER NOT NULL,
    PRIMARY KEY(isn, user_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS templates(
    context_id INTEGER NOT NULL, code INTEGER NOT NULL, description TEXT NOT NULL,
    text TEXT NOT NULL, PRIMARY KEY(context_id, code));
CREATE TABLE IF NOT EXISTS template_rules(
    context_id INTEGER NOT NULL, origin TEXT NOT NULL, destination TEXT NOT NULL,
    code INTEGER NOT NULL, PRIMARY KEY(context_id, origin, destination));
)sql";

// Visibility: addressed to the user, or to a group the user belongs to. The unary "+" keeps
// SQLite from driving a listing by the context or purge indexes, which would walk every file of
// the context (or of the server) for each page; the destination index then reads only the
// viewer's own files after the page's last ISN.
constexpr const char* visible_sql =
    "+f.context_id = ? AND ((f.dest_kind = 0 AND f.dest_id = ?) OR (f.dest_kind = 1 AND "
    "f.dest_id IN (SELECT group_id FROM members WHERE user_id = ?)))";

// The two halves of visible_sql, for listing pages: each is one ordered range of the destination
// index, so a page of the user's own files reads just that page instead of sorting the rest of
// the listing. Both keep the three bound values of visible_sql.
constexpr const char* addressed_to_user_sql =
    "+f.context_id = ? AND f.dest_kind = 0 AND f.dest_id = ? AND ? IS NOT NULL";
// The viewer's user id is bound twice, after the context. This half needs only the second one, so
// "? IS NOT NULL" takes up the first and keeps the positions equal; a bound integer is not null,
// so the test is true. Changing the number of placeholders in one of the three conditions means
// changing filter_sql too.
constexpr const char* addressed_to_groups_sql =
    "+f.context_id = ? AND ? IS NOT NULL AND f.dest_kind = 1 AND "
    "f.dest_id IN (SELECT group_id FROM members WHERE user_id = ?)";

// Adds a condition for a range that includes from and excludes to. From 10 to 20 gives "AND
// (f.entry >= ? AND f.entry < ?)" with 10 and 20 added to values; negated, it keeps dates below 10
// and from 20 on. column goes into the SQL text itself, so it has to be a fixed name from the
// code, not input.
void add_range(std::string& where, std::vector<SqlValue>& values, const std::string& column,
               const std::optional<quorvanel::DateRange>& range) {
    if (!range || (!range->from && !range->to)) {
        // A range without bounds covers all dates, so its negation matches nothing; an absent
        // range, or an open one that is not negated, adds no condition.
        if (range && range->negate) {
            where += " AND 0";
        }
        return;
    }
    std::string cond;
    if (range->from) {
        cond += column + " >= ?";
        values.emplace_back(*range->from);
    }
    if (range->to) {
        cond += std::string(cond.empty() ? "" : " AND ") + column + " < ?";
        values.emplace_back(*range->to);
    }
    where += range->negate ? " AND NOT (" + cond + ")" : " AND (" + cond + ")";
}

// The filter as a WHERE clause over files f, with its bound values after the viewer's.
void filter_sql(const Viewer& viewer, const quorvanel::QueryFilter& q, std::string& where,
                std::vector<SqlValue>& values, const char* visibility = visible_sql) {
    where = visibility;
    // Values are bound by position. These three belong to the visibility condition, and each
    // clause below has to add its values in the order in which its "?" appear in the text.
    values = {viewer.context_id, viewer.user_id, viewer.user_id};
    if (!any_name(q.destination)) {
        where += " AND f.dest_name = ?";
        values.emplace_back(upper_name(q.destination));
    }
    if (!any_name(q.origin)) {
        where += " AND f.origin = ?";
        values.emplace_back(upper_name(q.origin));
    }
    // An empty mask, "*" and "*.*" add no condition, which spares a call of qv_mask for each row;
    // "*.*" therefore also lets through names without a dot.
    if (!q.name_mask.empty() && q.name_mask != "*.*" && q.name_mask != "*") {
        where += " AND qv_mask(?, f.name)";
        values.emplace_back(q.name_mask);
    }
    // Tells whether the destination has received the file: for a group one member's receipt is
    // enough, for a user it has to be the addressee's own.
    constexpr const char* by_destination =
        "EXISTS (SELECT 1 FROM received r WHERE r.isn = f.isn AND "
        "(f.dest_kind = 1 OR r.user_id = f.dest_id))";
    // 1 asks for received files, 2 for those not yet received; other values leave the status open.
    if (q.status_destination == 1) {
        where += std::string(" AND ") + by_destination;
    } else if (q.status_destination == 2) {
        where += std::string(" AND NOT ") + by_destination;
    }
    constexpr const char* by_logon =
        "EXISTS (SELECT 1 FROM received r WHERE r.isn = f.isn AND r.user_id = ?)";
    // The same question for the viewer alone, which matters for group files: another member may
    // have received one that the viewer has not. 1 asks for received files, other values except 0
    // for the rest.
    if (q.status_logon != 0) {
        where += std::string(q.status_logon == 1 ? " AND " : " AND NOT ") + by_logon;
        values.emplace_back(viewer.user_id);
    }
    add_range(where, values, "f.entry", q.entry);
    if (q.control > 0) {
        where += " AND f.control = ?";
        values.emplace_back(q.control);
    }
    // A listing shows either purged or waiting files, not both. The purge type, the name in
    // purged_by and the purge date are looked at only for purged ones, so they have no effect on a
    // normal listing.
    if (q.purged) {
        where += " AND +f.purge_type <> 0";
        if (q.purge_type != 0) {
            where += " AND f.purge_type = ?";
            values.emplace_back(std::int64_t{q.purge_type});
        }
        if (!any_name(q.purged_by)) {
            where += " AND f.purged_by = ?";
            values.emplace_back(upper_name(q.purged_by));
        }
        add_range(where, values, "f.purge_date", q.purge_date);
    } else {
        where += " AND +f.purge_type = 0";
    }
    // 1 keeps only rows with a receipt value, 2 only rows without one, and other values keep both.
    if (q.receipts == 1) {
        where += " AND f.receipt <> 0";
    } else if (q.receipts == 2) {
        where += " AND f.receipt = 0";
    }
    if (q.isn > 0) {
        where += " AND f.isn = ?";
        values.emplace_back(q.isn);
    }
}

// Called by SQLite for qv_mask(mask, name); the argument order has to match the text in
// filter_sql. A NULL on either side counts as no match.
void mask_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* mask = sqlite3_value_text(argv[0]);
    const auto* name = sqlite3_value_text(argv[1]);
    if (mask == nullptr || name == nullptr) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    bool match = quorvanel::mask_matches(reinterpret_cast<const char*>(mask),
                                         reinterpret_cast<const char*>(name));
    sqlite3_result_int(ctx, match ? 1 : 0);
}

} // namespace

// Without an open database nothing is set up, and ok() of db_ has to be asked before the store is
// used.
SqliteMetadataStore::SqliteMetadataStore(const std::string& path) : db_(path) {
    if (!db_.ok()) {
        return;
    }
    // SQL functions belong to the connection and are not stored in the file, so this is done at
    // every start, before a statement that names qv_mask is compiled. The flag for a deterministic
    // function promises SQLite the same answer for the same arguments, so mask_function must not
    // depend on anything else.
    sqlite3_create_function(db_.handle(), "qv_mask", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            mask_function, nullptr, nullptr);
    schema_ok_ = db_.exec(schema);
}

// Expects mutex_ to be held. A failed statement gives the same nullopt as an unknown name.
std::optional<std::int64_t> SqliteMetadataStore::context_id(const std::string& name) {
    Statement s(db_, "SELECT id FROM contexts WHERE name = ?");
    s.bind(1, upper_name(name));
    if (s.step() == SQLITE_ROW) {
        return s.integer(0);
    }
    return std::nullopt;
}

// Looks among users only and expects mutex_ to be held; find_principal is the lookup that also
// covers groups.
std::optional<std::int64_t> SqliteMetadataStore::user_id(std::int64_t context,
                                                         const std::string& login) {
    Statement s(db_, "SELECT id FROM users WHERE context_id = ? AND login = ?");
    s.bind(1, context).bind(2, upper_name(login));
    if (s.step() == SQLITE_ROW) {
        return s.integer(0);
    }
    return std::nullopt;
}

bool SqliteMetadataStore::ping() {
    std::lock_guard lock(mutex_);
    // Reads the schema from the file, so a store whose file went away or broke says so.
    Statement s(db_, "SELECT count(*) FROM sqlite_master");
    return s.step() == SQLITE_ROW;
}

int SqliteMetadataStore::create_context(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Asked first so that the caller gets a precise code. If another process adds the same name
    // between this test and the insert, the UNIQUE constraint refuses the row and the result is
    // rc::exception; the other add methods work in the same way.
    if (context_id(name)) {
        return rc::context_exists;
    }
    Statement s(db_, "INSERT INTO contexts(name) VALUES (?)");
    s.bind(1, upper_name(name));
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

int SqliteMetadataStore::add_user(const std::string& context, const std::string& login,
                                  const std::string& full_name, const std::string& password_hash) {
    std::lock_guard lock(mutex_);
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    // find_principal also finds a group with this name, which is reported as user_exists too,
    // because a destination name may stand for only one of them.
    if (user_id(*ctx, login) || find_principal(*ctx, login)) {
        return rc::user_exists;
    }
    Statement s(db_, "INSERT INTO users(context_id, login, full_name, password_hash) "
                     "VALUES (?, ?, ?, ?)");
    s.bind(1, *ctx).bind(2, upper_name(login)).bind(3, full_name).bind(4, password_hash);
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

// Resolves context and login for the methods that change a user, with a separate code for each
// missing part. id is written only with rc::ok. Expects mutex_ to be held.
int SqliteMetadataStore::existing_user(const std::string& context, const std::string& login,
                                       std::int64_t& id) {
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    auto user = user_id(*ctx, login);
    if (!user) {
        return rc::user_not_found;
    }
    id = *user;
    return rc::ok;
}

int SqliteMetadataStore::set_password(const std::string& context, const std::string& login,
                                      const std::string& password_hash) {
    std::lock_guard lock(mutex_);
    std::int64_t user = 0;
    if (int code = existing_user(context, login, user); code != rc::ok) {
        return code;
    }
    Statement s(db_, "UPDATE users SET password_hash = ? WHERE id = ?");
    s.bind(1, password_hash).bind(2, user);
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

// Removes the memberships and then the user in one transaction. The order matters: members refers
// to users, and with foreign keys enforced the user's row cannot go while a membership points to
// it.
int SqliteMetadataStore::remove_user(const std::string& context, const std::string& login) {
    std::lock_guard lock(mutex_);
    std::int64_t user = 0;
    if (int code = existing_user(context, login, user); code != rc::ok) {
        return code;
    }
    // IMMEDIATE takes the write lock now instead of at the first change, so waiting for another
    // writer happens here and not halfway through.
    if (!db_.exec("BEGIN IMMEDIATE")) {
        return rc::server_write;
    }
    bool removed = false;
    {
        Statement members(db_, "DELETE FROM members WHERE user_id = ?");
        members.bind(1, user);
        // The inner blocks end each Statement, and so reset it, before the COMMIT below.
        removed = members.step() == SQLITE_DONE;
    }
    if (removed) {
        Statement s(db_, "DELETE FROM users WHERE id = ?");
        s.bind(1, user);
        removed = s.step() == SQLITE_DONE;
    }
    if (!removed || !db_.exec("COMMIT")) {
        // A COMMIT that fails may leave the transaction open, and the next BEGIN on this
        // connection would then fail; the rollback closes it in either case.
        db_.exec("ROLLBACK");
        return rc::server_write;
    }
    return rc::ok;
}

// A name already used by a user is refused with group_exists as well.
int SqliteMetadataStore::add_group(const std::string& context, const std::string& name) {
    std::lock_guard lock(mutex_);
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    // Users and groups share one name space: a destination name must be unambiguous.
    if (find_principal(*ctx, name)) {
        return rc::group_exists;
    }
    Statement s(db_, "INSERT INTO groups(context_id, name) VALUES (?, ?)");
    s.bind(1, *ctx).bind(2, upper_name(name));
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

int SqliteMetadataStore::add_member(const std::string& context, const std::string& group,
                                    const std::string& login) {
    std::lock_guard lock(mutex_);
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    auto g = find_principal(*ctx, group);
    // A user's name given as the group is found by find_principal, so the kind has to be tested
    // too.
    if (!g || g->kind != PrincipalKind::group) {
        return rc::group_not_found;
    }
    auto user = user_id(*ctx, login);
    if (!user) {
        return rc::user_not_found;
    }
    // The pair is the table's primary key, so without this test a repeated call would end as
    // rc::exception instead of already_member.
    if (is_member(*user, g->id)) {
        return rc::already_member;
    }
    Statement s(db_, "INSERT INTO members(group_id, user_id) VALUES (?, ?)");
    s.bind(1, g->id).bind(2, *user);
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

// Codes are unique within a context, and two contexts may use the same one. An existing template
// is not overwritten.
int SqliteMetadataStore::add_template(const std::string& context, const Template& t) {
    std::lock_guard lock(mutex_);
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    if (find_template(*ctx, t.code)) {
        return rc::template_exists;
    }
    Statement s(db_,
                "INSERT INTO templates(context_id, code, description, text) VALUES (?, ?, ?, ?)");
    s.bind(1, *ctx).bind(2, std::int64_t{t.code}).bind(3, t.description).bind(4, t.text);
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

// Sets the template for a pair of origin and destination, either of which may be "*" for
// template_for. The pair is the key within its context, so a second call for it replaces the code.
// The two names are not looked up among users and groups.
int SqliteMetadataStore::add_template_rule(const std::string& context, const std::string& origin,
                                           const std::string& destination, int code) {
    std::lock_guard lock(mutex_);
    auto ctx = context_id(context);
    if (!ctx) {
        return rc::context_not_found;
    }
    // template_rules has no foreign key to templates, so this test is what keeps a rule from
    // naming a missing template.
    if (!find_template(*ctx, code)) {
        return rc::template_not_found;
    }
    Statement s(db_, "INSERT OR REPLACE INTO template_rules(context_id, origin, "
                     "destination, code) VALUES (?, ?, ?, ?)");
    s.bind(1, *ctx).bind(2, upper_name(origin)).bind(3, upper_name(destination));
    s.bind(4, std::int64_t{code});
    return s.step() == SQLITE_DONE ? rc::ok : rc::exception;
}

// The locking entry to context_id for callers that do not hold mutex_.
std::optional<std::int64_t> SqliteMetadataStore::find_context(const std::string& name) {
    std::lock_guard lock(mutex_);
    return context_id(name);
}

// Reads context and user in one statement, so an unknown context and an unknown login both give
// nullopt. The selected columns have to stay in the order of UserRow's fields, which are filled by
// position.
std::optional<UserRow> SqliteMetadataStore::find_user(const std::string& context,
                                                      const std::string& login) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT u.id, u.context_id, c.name, u.login, u.full_name, u.password_hash "
                     "FROM users u JOIN contexts c ON c.id = u.context_id "
                     "WHERE c.name = ? AND u.login = ?");
    s.bind(1, upper_name(context)).bind(2, upper_name(login));
    if (s.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return UserRow{s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4), s.text(5)};
}

std::vector<std::string> SqliteMetadataStore::context_names() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT name FROM contexts ORDER BY name");
    std::vector<std::string> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back(s.text(0));
    }
    return out;
}

std::vector<UserRow> SqliteMetadataStore::context_users(std::int64_t context) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT u.id, u.context_id, c.name, u.login, u.full_name, u.password_hash "
                     "FROM users u JOIN contexts c ON c.id = u.context_id "
                     "WHERE u.context_id = ? ORDER BY u.login");
    s.bind(1, context);
    std::vector<UserRow> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back({s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4), s.text(5)});
    }
    return out;
}

// nullopt means that no such user is left, which is not the same as an empty stored value; a
// session can tell a removed user by it.
std::optional<std::string> SqliteMetadataStore::stored_password(std::int64_t user) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT password_hash FROM users WHERE id = ?");
    s.bind(1, user);
    if (s.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return s.text(0);
}

std::vector<std::string> SqliteMetadataStore::groups_of(std::int64_t user) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT g.name FROM members m JOIN groups g ON g.id = m.group_id "
                     "WHERE m.user_id = ? ORDER BY g.name");
    s.bind(1, user);
    std::vector<std::string> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back(s.text(0));
    }
    return out;
}

// Looks for the name among users and groups in one statement. The leading 0 or 1 tells which table
// the row came from, and the numbered ?1 and ?2 let two bound values serve both halves. Only the
// first row is read, which is enough because add_user and add_group keep the names apart. The
// result carries the name as stored, not as asked for.
std::optional<Principal> SqliteMetadataStore::find_principal(std::int64_t context,
                                                             const std::string& name) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 0, id, login FROM users WHERE context_id = ?1 AND login = ?2 "
                     "UNION ALL SELECT 1, id, name FROM groups WHERE context_id = ?1 "
                     "AND name = ?2");
    s.bind(1, context).bind(2, upper_name(name));
    if (s.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return Principal{s.integer(0) == 0 ? PrincipalKind::user : PrincipalKind::group, s.integer(1),
                     s.text(2)};
}

// Takes ids without a context, since ids are unique in the whole database.
bool SqliteMetadataStore::is_member(std::int64_t user, std::int64_t group) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM members WHERE group_id = ? AND user_id = ?");
    s.bind(1, group).bind(2, user);
    return s.step() == SQLITE_ROW;
}

// A duplicate has the same name and the same content hash for the same destination and is still
// waiting. Once the earlier file is purged, the same one may be sent again.
bool SqliteMetadataStore::has_duplicate(std::int64_t context, const std::string& name,
                                        const std::string& sha256, const Principal& destination) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT 1 FROM files WHERE context_id = ? AND dest_kind = ? "
                     "AND dest_id = ? AND name = ? AND sha256 = ? AND purge_type = 0");
    // The enum's number goes into the query, so PrincipalKind has to keep the values the SQL texts
    // use: 0 for a user, 1 for a group.
    s.bind(1, context).bind(2, static_cast<std::int64_t>(destination.kind));
    s.bind(3, destination.id).bind(4, name).bind(5, sha256);
    return s.step() == SQLITE_ROW;
}

// Stores a new file unless its destination already has the same one waiting. isn and control hold
// the new numbers only with rc::ok, because insert_row can set control before a later step fails.
int SqliteMetadataStore::insert_file(const NewFile& f, std::int64_t& isn, std::int64_t& control) {
    std::lock_guard lock(mutex_);
    if (!db_.exec("BEGIN IMMEDIATE")) {
        return rc::server_write;
    }
    // Asked inside the transaction: the write lock is already held, so no other process can insert
    // the same file between this test and the insert.
    if (has_duplicate(f.context_id, f.name, f.sha256, f.destination)) {
        db_.exec("ROLLBACK");
        return rc::duplicate;
    }
    if (!insert_row(f, isn, control) || !db_.exec("COMMIT")) {
        db_.exec("ROLLBACK");
        return rc::server_write;
    }
    return rc::ok;
}

// Draws the context's next control number and inserts the file's row. It opens no transaction
// itself, so the caller must have one open and roll it back on false; otherwise the counter would
// move on without a file.
bool SqliteMetadataStore::insert_row(const NewFile& f, std::int64_t& isn, std::int64_t& control) {
    // Statements are reset (given back) before COMMIT: an unfinished one would make it fail.
    bool stored = false;
    {
        // RETURNING sees the row after the update, so 1 is taken off again: a counter at 5 becomes
        // 6 and the file gets 5.
        Statement next(db_, "UPDATE contexts SET next_control = next_control + 1 "
                            "WHERE id = ? RETURNING next_control - 1");
        next.bind(1, f.context_id);
        // No row comes back if the context does not exist, and stored stays false.
        if (next.step() == SQLITE_ROW) {
            control = next.integer(0);
            // Steps once more so that the update runs to its end; only SQLITE_DONE counts as
            // success.
            stored = next.step() == SQLITE_DONE;
        }
    }
    if (!stored) {
        return false;
    }
    // The columns for purging and content_present are left out and take their defaults, so a new
    // file starts as waiting, with its contents present.
    Statement ins(db_, "INSERT INTO files(context_id, control, name, description, origin, "
                       "origin_user_id, dest_kind, dest_id, dest_name, size, stored_size, sha256, "
                       "crypt, entry, receipt, related_isn, delivery_confirmation, protocol_code, "
                       "protocol_data, download_folder, force_folder, content_id) "
                       "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The values follow the column list above by position; a new column needs its name, its "?"
    // and its value at the same place.
    ins.bind_all({f.context_id,
                  control,
                  f.name,
                  f.description,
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
                  f.protocol_data,
                  f.download_folder,
                  std::int64_t{f.force_folder ? 1 : 0},
                  f.content_id});
    if (ins.step() != SQLITE_DONE) {
        return false;
    }
    // isn is the table's INTEGER PRIMARY KEY and thus its rowid, which is what this call gives.
    isn = db_.last_insert_id();
    return true;
}

// Runs the shared SELECT for files with the caller's condition and expects mutex_ to be held.
// where becomes part of the SQL text, so it may contain only text from the code, with outside
// values passed through values. The LEFT JOIN brings in the viewer's own receipt and keeps files
// that the viewer has not received.
std::vector<StoredFile> SqliteMetadataStore::select_files(const std::string& where,
                                                          const std::vector<SqlValue>& values,
                                                          std::int64_t viewer_user) {
    // file_columns has to end with white space, as "FROM" follows it directly.
    std::string sql = std::string("SELECT ") + file_columns +
                      "FROM files f JOIN contexts c ON c.id = f.context_id "
                      "LEFT JOIN received rv ON rv.isn = f.isn AND rv.user_id = ? WHERE " +
                      where;
    Statement s(db_, sql);
    s.bind(1, viewer_user);
    // The viewer's id in the join is the first "?" of the text, so the values of the condition
    // start at 2.
    int index = 2;
    for (const auto& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            s.bind(index++, *i);
        } else {
            s.bind(index++, std::get<std::string>(v));
        }
    }
    std::vector<StoredFile> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back(read_file_row(s));
    }
    return out;
}

// viewer_user only chooses whose receipt is joined; it does not limit which file is found.
std::optional<StoredFile> SqliteMetadataStore::get_file(std::int64_t isn,
                                                        std::int64_t viewer_user) {
    std::lock_guard lock(mutex_);
    auto rows = select_files("f.isn = ?", {isn}, viewer_user);
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

// Gives up to limit visible files with an isn above after_isn, in rising order; the last isn of a
// page is the after_isn of the next. The user's own files and those of the user's groups are read
// apart and merged. A file has one destination kind, so it cannot come up in both.
std::vector<StoredFile> SqliteMetadataStore::query(const Viewer& viewer,
                                                   const quorvanel::QueryFilter& filter,
                                                   std::int64_t after_isn, int limit) {
    std::lock_guard lock(mutex_);
    // Each half asks for the full limit, because the whole page may come from one of them.
    const auto page = [&](const char* visibility) {
        std::string where;
        std::vector<SqlValue> values;
        filter_sql(viewer, filter, where, values, visibility);
        where += " AND f.isn > ? ORDER BY f.isn LIMIT ?";
        values.emplace_back(after_isn);
        values.emplace_back(std::int64_t{limit});
        return select_files(where, values, viewer.user_id);
    };
    std::vector<StoredFile> own = page(addressed_to_user_sql);
    std::vector<StoredFile> groups = page(addressed_to_groups_sql);
    std::vector<StoredFile> out;
    out.reserve(own.size() + groups.size());
    // Works only because both halves are sorted by isn. With a limit of 3, own files 4, 9, 12 and
    // group files 5, 6 merge to 4, 5, 6, 9, 12, and the cut below leaves 4, 5, 6.
    std::merge(std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()),
               std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()),
               std::back_inserter(out), [](const StoredFile& a, const StoredFile& b) {
                   return a.record.isn < b.record.isn;
               });
    // SQLite takes a negative LIMIT as no limit; max() turns it into 0 here, so the result is
    // empty and the cast cannot produce a huge size.
    if (out.size() > static_cast<std::size_t>(std::max(limit, 0))) {
        out.resize(static_cast<std::size_t>(std::max(limit, 0)));
    }
    return out;
}

// Counts the filter's matches over all pages. Nothing has to be sorted, so the undivided
// visibility condition does. A failed statement also gives 0.
std::int64_t SqliteMetadataStore::count(const Viewer& viewer,
                                        const quorvanel::QueryFilter& filter) {
    std::lock_guard lock(mutex_);
    std::string where;
    std::vector<SqlValue> values;
    filter_sql(viewer, filter, where, values);
    Statement s(db_, "SELECT count(*) FROM files f WHERE " + where);
    s.bind_all(values);
    return s.step() == SQLITE_ROW ? s.integer(0) : 0;
}

std::vector<StoredFile> SqliteMetadataStore::context_files(std::int64_t context) {
    std::lock_guard lock(mutex_);
    // Purged files are included. No viewer is meant: automatically given user ids start at 1, so 0
    // joins no receipt.
    return select_files("f.context_id = ? ORDER BY f.isn", {context}, 0);
}

// Records that a user has received a file and, the first time, stores the receipt file if one is
// given. Both are in one transaction, so neither is kept without the other. Receiving again
// returns rc::ok with first false, keeps the earlier date and adds no second receipt.
int SqliteMetadataStore::mark_received(std::int64_t isn, std::int64_t user, std::int64_t now,
                                       const NewFile* receipt, bool& first) {
    std::lock_guard lock(mutex_);
    first = false;
    if (!db_.exec("BEGIN IMMEDIATE")) {
        return rc::server_write;
    }
    bool stored = false;
    {
        // OR IGNORE turns a repeated pair of file and user into a step that succeeds without
        // adding a row.
        Statement s(db_, "INSERT OR IGNORE INTO received(isn, user_id, date) VALUES (?,?,?)");
        s.bind(1, isn).bind(2, user).bind(3, now);
        stored = s.step() == SQLITE_DONE;
    }
    // The count of changed rows tells a new receipt from a repeated one. It has to be read before
    // insert_row, whose own statements replace it.
    first = stored && db_.changes() == 1;
    if (stored && first && receipt != nullptr) {
        std::int64_t receipt_isn = 0, control = 0;
        stored = insert_row(*receipt, receipt_isn, control);
    }
    if (!stored || !db_.exec("COMMIT")) {
        db_.exec("ROLLBACK");
        // The rollback took the row away again, so the caller must not act on a first receipt.
        first = false;
        return rc::server_write;
    }
    return rc::ok;
}

// The condition on purge_type lets only the first purge take effect and keeps its type, date and
// name. type must not be 0, or the row would still count as waiting.
int SqliteMetadataStore::set_purged(std::int64_t isn, int type, const std::string& by,
                                    std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE files SET purge_type = ?, purge_date = ?, purged_by = ? "
                     "WHERE isn = ? AND purge_type = 0");
    s.bind(1, std::int64_t{type}).bind(2, now).bind(3, upper_name(by)).bind(4, isn);
    if (s.step() != SQLITE_DONE) {
        return rc::server_write;
    }
    // With no row changed the file was purged before, or there is no file with this isn; both give
    // rc::purged.
    return db_.changes() == 1 ? rc::ok : rc::purged;
}

// Purges waiting files that entered before the given time, with type 2 and no name; one that
// entered exactly then stays. Returns how many were purged, and 0 also when the statement fails.
std::int64_t SqliteMetadataStore::auto_purge(std::int64_t entry_before, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE files SET purge_type = 2, purge_date = ?, purged_by = '' "
                     "WHERE purge_type = 0 AND entry < ?");
    s.bind(1, now).bind(2, entry_before);
    return s.step() == SQLITE_DONE ? db_.changes() : 0;
}

// Lists purged files whose contents are still held and whose purge lies before the given time. A
// file stays on this list until content_discarded is called for it, so work that was interrupted
// comes up again on the next call.
std::vector<std::pair<std::int64_t, std::string>>
SqliteMetadataStore::contents_to_discard(std::int64_t purged_before) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT isn, content_id FROM files WHERE purge_type <> 0 AND "
                     "content_present = 1 AND purge_date < ?");
    s.bind(1, purged_before);
    std::vector<std::pair<std::int64_t, std::string>> out;
    while (s.step() == SQLITE_ROW) {
        out.emplace_back(s.integer(0), s.text(1));
    }
    return out;
}

// Only clears the mark in the row; the contents themselves are not touched here. True means that
// the statement ran, even if no row has this isn.
bool SqliteMetadataStore::content_discarded(std::int64_t isn) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE files SET content_present = 0 WHERE isn = ?");
    s.bind(1, isn);
    return s.step() == SQLITE_DONE;
}

std::optional<std::vector<std::string>> SqliteMetadataStore::content_ids() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT content_id FROM files WHERE content_present = 1");
    std::vector<std::string> out;
    int step = SQLITE_ROW;
    while ((step = s.step()) == SQLITE_ROW) {
        out.push_back(s.text(0));
    }
    if (step != SQLITE_DONE) {
        return std::nullopt;
    }
    return out;
}

std::vector<Template> SqliteMetadataStore::templates(std::int64_t context) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT code, description, text FROM templates WHERE "
                     "context_id = ? ORDER BY code");
    s.bind(1, context);
    std::vector<Template> out;
    while (s.step() == SQLITE_ROW) {
        out.push_back({static_cast<int>(s.integer(0)), s.text(1), s.text(2)});
    }
    return out;
}

// nullopt also when the statement fails; add_template and add_template_rule use this as their
// existence test.
std::optional<Template> SqliteMetadataStore::find_template(std::int64_t context, int code) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT code, description, text FROM templates WHERE "
                     "context_id = ? AND code = ?");
    s.bind(1, context).bind(2, std::int64_t{code});
    if (s.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return Template{static_cast<int>(s.integer(0)), s.text(1), s.text(2)};
}

// Sorts matching rules by their number of "*" and takes the first. If two have one each, the rule
// that names the origin wins: for A to B, the rule A to "*" sorts before "*" to B, because its
// origin = '*' is 0 and the other's is 1. nullopt if no rule matches.
std::optional<int> SqliteMetadataStore::template_for(std::int64_t context,
                                                     const std::string& origin,
                                                     const std::string& destination) {
    std::lock_guard lock(mutex_);
    // The most specific rule wins: exact pair, then one side "*", then "*" x "*".
    Statement s(db_, "SELECT code FROM template_rules WHERE context_id = ?1 AND "
                     "(origin = ?2 OR origin = '*') AND (destination = ?3 OR destination = '*') "
                     "ORDER BY (origin = '*') + (destination = '*'), origin = '*' LIMIT 1");
    s.bind(1, context).bind(2, upper_name(origin)).bind(3, upper_name(destination));
    if (s.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return static_cast<int>(s.integer(0));
}

std::unique_ptr<SessionStore>
SqliteMetadataStore::session_store(std::chrono::seconds idle_limit,
                                   std::chrono::seconds absolute_limit) {
    // One machine, one process: its memory is where the sessions belong.
    return std::make_unique<SessionTable>(idle_limit, absolute_limit);
}

std::unique_ptr<LogonThrottle> SqliteMetadataStore::logon_throttle() {
    return std::make_unique<LocalLogonThrottle>();
}

bool SqliteMetadataStore::run_periodic(const std::string& job, std::chrono::seconds period,
                                       const std::function<void()>& work) {
    return jobs_.run(job, period, work);
}

} // namespace qorvex::server
