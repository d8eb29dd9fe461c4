/*
 * Serves the "/v1" HTTP requests for sessions, files, users, templates and protocol lookups.
 * handle() wraps each request in a Call, which carries the body, response, session and audit
 * fields; dispatch() picks the handler from the path, and handle() ends by writing the audit line.
 * Logon and logoff come before the session check, while the other handlers rely on call.session
 * being filled in. refuse() logs, notes the audit code, deals with the unread body and answers.
 * Content and rows sit in separate stores, so new content is committed first and the row that
 * names it is inserted afterwards.
 */
#include "server/api.h"

#include <chrono>
#include <thread>
#include <vector>

#include "quorvanel/digest.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server/log.h"
#include "server/password_hash.h"
#include "server/protocol_data.h"
#include "server/upload_receiver.h"

namespace qorvex::server {

namespace rc = quorvanel::rc;
using quorvanel::Json;
using quorvanel::JsonReader;

namespace {

// 1 MiB. json_body() holds the whole text in memory before parsing it, so this bounds what one
// JSON request can take.
constexpr std::size_t max_json_body = 1 << 20;
// Bodies of refused uploads up to this size are read and dropped, so the client sees the
// answer; longer ones end the connection.
constexpr std::int64_t max_drained_body = 1 << 20;

// Drops the first character, taken to be the leading slash, and keeps empty parts: "/v1/files/12"
// gives "v1", "files", "12", while "/v1/files/" gives a third, empty part that parse_isn()
// rejects. An empty path gives no parts, which is why callers test the size before they index.
// Percent escapes are not decoded here.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        // Without a further slash the count is npos - start, which substr cuts to what is left.
        // The loop condition keeps start within the size, so substr does not throw even after a
        // trailing slash.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return parts;
}

// Accepts digits only, with no sign or blanks. At most 18 digits keeps the result below 10^18,
// which fits in 64 bits, so the loop needs no overflow check. Zero passes; reachable_file() turns
// it down. After a false return out may hold a partial value: "12x" leaves 12.
bool parse_isn(const std::string& text, std::int64_t& out) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        out = out * 10 + (c - '0');
    }
    return true;
}

// Empty when the header is missing, names another scheme or has nothing after the prefix. The
// scheme is compared case-sensitively, as "Bearer" with one blank.
std::string bearer(const HttpRequest& request) {
    std::string value = request.header("authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    return value.substr(prefix.size());
}

Json template_json(const Template& t) {
    return Json{{"code", t.code}, {"description", t.description}, {"text", t.text}};
}

// Reads and drops a body the request does not use; a long one ends the connection instead.
void drain(BodyReader& body, ResponseWriter& response) {
    if (!body.drain(max_drained_body)) {
        response.close_after();
    }
}

// The file operation a request asks for ("upload", "download", "mark", "remove"), with the ISN
// its path names; empty for any other request.
std::string file_operation(const std::vector<std::string>& parts, const std::string& method,
                           std::int64_t& isn) {
    // These routes mirror the ones in dispatch(). A file route added there but not here is served
    // without an audit line, because log_call_audit() skips a call whose op is empty.
    if (parts.size() < 2 || parts[0] != "v1" || parts[1] != "files") {
        return {};
    }
    if (parts.size() == 2) {
        return method == "POST" ? "upload" : "";
    }
    // "query" is not a number, so a listing ends here with no operation and is not audited.
    if (!parse_isn(parts[2], isn)) {
        return {};
    }
    if (parts.size() == 3) {
        return method == "DELETE" ? "remove" : "";
    }
    if (parts.size() == 4 && parts[3] == "content" && method == "GET") {
        return "download";
    }
    if (parts.size() == 4 && parts[3] == "received" && method == "POST") {
        return "mark";
    }
    return {};
}

} // namespace

// Wall-clock seconds, for times that are stored or sent. Durations and wait deadlines use
// steady_clock instead, which does not jump when the system time is set.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// dummy_hash_ is computed once here, so that logon() has a real hash to check against when there
// is no usable account.
Api::Api(MetadataStore& meta, ContentStore& content, SessionStore& sessions,
         LogonThrottle& throttle)
    : meta_(meta), content_(content), sessions_(sessions), throttle_(throttle),
      dummy_hash_(hash_password("unused")), recent_logons_(verify_password) {}

// Callers return right after this, since it sends the answer. The code goes to the client with
// detail; why goes only to the log and the audit line.
void Api::refuse(Call& call, int code, const std::string& why, LogLevel level,
                 quorvanel::Json detail) {
    log_line(call.request.method + " " + call.request.path + " from " + call.peer +
                 (call.session.login.empty()
                      ? ""
                      : " (" + call.session.login + "@" + call.session.context + ")") +
                 ": code " + std::to_string(code) + " " + why,
             level);
    // A negative code means that no outcome is noted yet. The first one noted stays, so a later
    // refusal of the same call does not hide the original cause.
    if (call.audit.code < 0) {
        call.audit.code = code;
        call.audit.reason = why;
    }
    // Bytes left unread would be taken for the start of the next request on this connection, so
    // they are either drained or the connection is marked to close, before the answer goes out.
    if (!call.body.finished()) {
        // A client waiting for "100 Continue" has not sent the body: nothing to drain, and the
        // connection cannot be used for another request.
        if (call.awaiting_continue || !call.body.drain(max_drained_body)) {
            call.response.close_after();
        }
    }
    call.response.json(code, std::move(detail));
}

// Logged at info level, and the answer carries the hash of the content concerned. The audit line
// is still a warning, since log_call_audit() goes by the code alone.
void Api::refuse_duplicate(Call& call, const std::string& name, const std::string& sha256) {
    refuse(call, rc::duplicate, "duplicate of " + name, LogLevel::info, Json{{"sha256", sha256}});
}

// Does not answer by itself: the caller refuses with the returned code. A body that cannot be read
// within the limit and text that is not JSON both give bad_data, and out is usable only after
// rc::ok.
int Api::json_body(Call& call, Json& out) {
    std::string text;
    if (!call.body.read_all(text, max_json_body)) {
        return rc::bad_data;
    }
    out = quorvanel::parse_json(text);
    return out.is_discarded() ? rc::bad_data : rc::ok;
}

// wait is null where the caller cannot hold a listing. Only StoreUnavailable is turned into an
// answer here; another exception leaves before the audit line is written.
void Api::handle(const HttpRequest& request, BodyReader& body, ResponseWriter& response,
                 const std::string& peer, ListingWait* wait) {
    const auto start = std::chrono::steady_clock::now();
    Call call{request, body, response, peer, {}, false, wait, {}};
    // Must be set before dispatch(): refuse() and upload() both decide from it whether the client
    // has begun to send its body. The value is compared without regard to case.
    call.awaiting_continue = quorvanel::upper_name(request.header("expect")) == "100-CONTINUE";
    try {
        dispatch(call);
    } catch (const StoreUnavailable& e) {
        // Not "wrong password" nor "no valid session": the client is to try again, and the
        // operator is told it was the database. Content already stored for the request stays
        // (a row may point at it); what no row names goes with the sweep.
        if (!response.sent()) {
            refuse(call, rc::too_many_connections, std::string("database failure: ") + e.what(),
                   LogLevel::error);
        } else {
            // An answer has already gone out and a second one cannot follow, so the failure shows
            // only in the log and the audit line. The audit code is overwritten here, since the
            // handler may already have noted success.
            log_error(request.method + " " + request.path + " from " + peer +
                      ": database failure: " + e.what());
            call.audit.code = rc::too_many_connections;
            call.audit.reason = std::string("database failure: ") + e.what();
        }
    }
    log_call_audit(call, start);
}

// Handlers call this once they hold the row, so that a failure after it still names the file in
// the audit line. The size is record.size and not stored_size, matching the plain size that
// upload() notes.
void Api::audit_file(Call& call, const StoredFile& file) {
    call.audit.isn = file.record.isn;
    call.audit.control = file.record.control;
    call.audit.name = file.record.name;
    call.audit.origin = file.record.origin;
    call.audit.destination = file.record.destination;
    call.audit.size = file.record.size;
    call.audit.sha256 = file.record.sha256;
}

// Requests without a file operation, such as logons, listings and template lookups, leave op empty
// and get no line. Fields that were never filled in are left out rather than written as zero or
// blank.
void Api::log_call_audit(const Call& call, std::chrono::steady_clock::time_point start) {
    const Call::Audit& a = call.audit;
    if (a.op.empty()) {
        return;
    }
    quorvanel::AuditFields fields{{"op", a.op}, {"peer", call.peer}};
    if (!call.session.login.empty()) {
        fields.push_back({"user", call.session.login});
        fields.push_back({"context", call.session.context});
    }
    if (a.isn != 0) {
        fields.push_back({"isn", std::to_string(a.isn)});
    }
    if (a.control != 0) {
        fields.push_back({"control", std::to_string(a.control)});
    }
    const auto add_text = [&fields](const char* key, const std::string& text) {
        if (!text.empty()) {
            fields.push_back({key, text});
        }
    };
    add_text("file", a.name);
    add_text("sender", a.origin);
    add_text("recipient", a.destination);
    // Unlike the ISN and control number, zero is a real value here: an empty file is logged with
    // size 0, and only a negative size means unknown.
    if (a.size >= 0) {
        fields.push_back({"size", std::to_string(a.size)});
    }
    if (!a.sha256.empty()) {
        fields.push_back({"sha256", a.sha256});
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    fields.push_back({"duration_ms", std::to_string(ms.count())});
    fields.push_back({"code", std::to_string(a.code)});
    if (a.code != rc::ok && !a.reason.empty()) {
        fields.push_back({"reason", a.reason});
    }
    log_audit(fields, a.code == rc::ok ? LogLevel::info : LogLevel::warning);
}

// The order decides the code a client sees. A path outside "v1" is unsupported even without a
// session, whereas an unknown path below "v1" first needs a valid one and otherwise gets
// not_logged_on.
void Api::dispatch(Call& call) {
    const HttpRequest& request = call.request;
    BodyReader& body = call.body;
    ResponseWriter& response = call.response;
    auto parts = split_path(request.path);
    const auto& m = request.method;
    // Known from the path, so that a request refused for its session has its audit line too.
    call.audit.op = file_operation(parts, m, call.audit.isn);
    if (parts.size() < 2 || parts[0] != "v1") {
        refuse(call, rc::unsupported, "unknown path");
        return;
    }
    // Handled before the session check because a logon has no token yet. Other methods on this
    // path fall through and end as unsupported once the session is accepted.
    if (parts.size() == 2 && parts[1] == "session") {
        if (m == "POST") {
            logon(call);
            return;
        }
        if (m == "DELETE") {
            // Logoff answers ok whatever the token was, so repeating it does no harm.
            sessions_.close(bearer(request));
            drain(body, response);
            response.code(rc::ok);
            return;
        }
    }
    const std::string token = bearer(request);
    auto session = sessions_.find(token);
    if (!session) {
        refuse(call, rc::not_logged_on, "no valid session");
        return;
    }
    // The admin commands change accounts from another process: a new password, or a user
    // gone, is seen here on the session's next request.
    const auto stored = session->stored_credential_read ? session->stored_credential
                                                        : meta_.stored_password(session->user_id);
    // logon() put the password hash of that moment into the session, and it must still equal the
    // stored one. When the session lookup has already read the stored hash, that value is used and
    // the store is not asked again. On a difference the session is closed, so the token is
    // finished for later requests too.
    if (stored != session->credential) {
        sessions_.close(token);
        refuse(call, rc::not_logged_on, "credentials changed since logon");
        return;
    }
    // From here on refuse() and the audit line name the user, and the handlers take the context
    // and user from here, never from the request.
    call.session = *session;
    std::int64_t isn = 0;
    if (parts[1] == "files") {
        if (parts.size() == 2 && m == "POST") {
            upload(call);
            return;
        }
        if (parts.size() == 3 && parts[2] == "query" && m == "POST") {
            query(call);
            return;
        }
        // A part that is not a number falls through to the refusal at the end: "/v1/files/12x" is
        // unsupported, while a DELETE of "/v1/files/0" reaches its handler and gets bad_isn.
        if (parts.size() >= 3 && parse_isn(parts[2], isn)) {
            if (parts.size() == 4 && parts[3] == "content" && m == "GET") {
                download(call, isn);
                return;
            }
            if (parts.size() == 4 && parts[3] == "received" && m == "POST") {
                mark_received(call, isn);
                return;
            }
            if (parts.size() == 3 && m == "DELETE") {
                remove(call, isn);
                return;
            }
        }
    } else if (parts[1] == "users" && parts.size() == 3 && m == "GET") {
        user(call, parts[2]);
        return;
    } else if (parts[1] == "templates" && m == "GET") {
        if (parts.size() == 2) {
            templates(call);
            return;
        }
        if (parts.size() == 3) {
            one_template(call, parts[2]);
            return;
        }
    } else if (parts[1] == "protocol" && parts.size() == 2 && m == "POST") {
        protocol(call);
        return;
    }
    refuse(call, rc::unsupported, "unknown path or method");
}

// Reads and checks the body, waits out the throttle, verifies the password, then opens a session
// and returns its token. The throttle is told the result before the session is opened, so a
// session that cannot be kept does not count as a failed password.
void Api::logon(Call& call) {
    Json body;
    if (int code = json_body(call, body); code != rc::ok) {
        refuse(call, code, "malformed logon body");
        return;
    }
    std::string context, login, password, module, version;
    JsonReader r(body, {"context", "user", "password", "module", "version"});
    r.text("context", context, 256);
    r.text("user", login, 256);
    r.text("password", password, 1024);
    r.text("module", module, 256);
    r.text("version", version, 64);
    if (!r.ok()) {
        refuse(call, rc::bad_parameter, r.problem());
        return;
    }
    // Context and user are folded to upper case, so "clerk" and "CLERK" from one peer share a
    // count. The peer is part of the key, so failures from one peer do not slow the same user down
    // elsewhere.
    std::string key =
        call.peer + "|" + quorvanel::upper_name(context) + "|" + quorvanel::upper_name(login);
    // The delay is served before the password is looked at, so a correct password waits as well.
    // It blocks the thread that handles this request.
    auto delay = throttle_.begin(key);
    if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
    }
    auto user = meta_.find_user(context, login);
    bool good = false;
    if (user && !is_disabled_password(user->password_hash)) {
        good = recent_logons_.verify(user->context_id, user->id, password, user->password_hash);
    } else {
        // The hash is still computed, so the answer takes as long as a wrong password's: an
        // unknown or disabled user is not told apart from a wrong password.
        verify_password(password, dummy_hash_);
    }
    // Answered directly and not through refuse(): json_body() has already read the body, so
    // nothing is left to drain. Both causes of a refusal share this one answer and log text.
    if (!good) {
        throttle_.failed(key);
        log_line("logon refused for " + login + "@" + context + " from " + call.peer);
        call.response.code(rc::access_denied);
        return;
    }
    throttle_.succeeded(key);
    // Takes the spelling stored for the user, not the one typed at logon. The password hash goes
    // along because dispatch() compares it with the stored one on later requests.
    Session session{user->context_id, user->id, user->context, user->login, user->password_hash};
    std::string token = sessions_.open(session);
    if (token.empty()) {
        refuse(call, rc::server_write, "cannot keep the session");
        return;
    }
    log_line("logon " + user->login + "@" + user->context + " from " + call.peer +
             (module.empty() ? "" : " (" + module + " " + version + ")"));
    Json answer{{"token", token},
                {"user", user->login},
                {"full_name", user->full_name},
                {"context", user->context},
                {"idle_timeout", sessions_.idle_limit().count()}};
    // Older services send no such field: a client asks for a wait only where it is offered,
    // since an older service refuses a listing with a field it does not know.
    if (listing_wait_.count() > 0) {
        answer["listing_wait_ms"] = listing_wait_.count();
    }
    call.response.json(rc::ok, std::move(answer));
}

// Returns one page of the files visible to the user, or only their count. An empty page is either
// answered with no_data or held open by hold_listing().
void Api::query(Call& call) {
    Json body;
    if (int code = json_body(call, body); code != rc::ok) {
        refuse(call, code, "malformed query body");
        return;
    }
    JsonReader r(body, {"filter", "after_isn", "limit", "wait_ms"});
    std::int64_t after = 0;
    int limit = 500;
    std::int64_t wait_ms = 0;
    // The values set above stand when a field is absent: the listing starts after ISN 0, below the
    // smallest valid one, with up to 500 rows and no wait.
    r.integer("after_isn", after, 0, INT64_MAX);
    r.integer("limit", limit, 1, 5000);
    r.integer("wait_ms", wait_ms, 0, INT32_MAX);
    const Json* filter_json = r.object("filter");
    if (!r.ok()) {
        refuse(call, rc::bad_parameter, r.problem());
        return;
    }
    quorvanel::QueryFilter filter;
    std::string problem;
    if (filter_json != nullptr) {
        if (int code = quorvanel::filter_from_json(*filter_json, filter, problem); code != 0) {
            refuse(call, code, problem);
            return;
        }
    }
    if (call.wait != nullptr && call.wait->until &&
        *call.wait->until <= std::chrono::steady_clock::now()) {
        // A held listing whose wait ended (or that is let go: a drain, a newer listing of its
        // session) was told of every file for it while it waited: nothing came, and the store
        // is not asked again for it.
        call.response.code(rc::no_data);
        return;
    }
    Viewer viewer{call.session.context_id, call.session.user_id};
    // A count ignores after_isn, limit and wait_ms and is answered at once, even when it is zero.
    if (filter.count_only) {
        call.response.json(rc::ok, Json{{"count", meta_.count(viewer, filter)}});
        return;
    }
    // One row more than asked tells whether another page follows.
    auto rows = meta_.query(viewer, filter, after, limit + 1);
    // With a limit of 500 the store is asked for 501 rows. If 501 come back, more is true and the
    // extra row is dropped; 500 or fewer mean that this is the last page.
    bool more = rows.size() > static_cast<std::size_t>(limit);
    if (more) {
        rows.pop_back();
    }
    if (rows.empty()) {
        // When the listing is held, nothing is written to the response. The caller learns from
        // wait->hold that the request is still open.
        if (!hold_listing(call, wait_ms)) {
            call.response.code(rc::no_data);
        }
        return;
    }
    Json files = Json::array();
    for (const auto& row : rows) {
        files.push_back(quorvanel::to_json(row.record));
    }
    call.response.json(rc::ok, Json{{"files", std::move(files)}, {"more", more}});
}

// Returns true when the request is to stay open, with everything needed to wake it filled in.
// False means that the caller must answer now: holding is not possible here, not asked for,
// switched off, or its time is up.
bool Api::hold_listing(Call& call, std::int64_t wait_ms) {
    ListingWait* w = call.wait;
    if (w == nullptr || !w->allowed || wait_ms <= 0 || listing_wait_.count() <= 0) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // Set on the first pass only, so running the same listing again does not extend its wait. A
    // client asking for 60000 ms where listing_wait_ is 30000 gets 30 seconds; a second pass after
    // 10 seconds leaves it 20.
    if (!w->until) {
        w->until = now + std::min(std::chrono::milliseconds(wait_ms), listing_wait_);
    }
    if (*w->until <= now) {
        return false;
    }
    // The recipients are the user's groups and own login, in the user's context. They correspond
    // to the context and destination name that upload() and mark_received() pass to committed_,
    // which is how a new file can be matched to this listing.
    w->hold = true;
    w->context_id = call.session.context_id;
    w->recipients = meta_.groups_of(call.session.user_id);
    w->recipients.push_back(call.session.login);
    w->key = bearer(call.request);
    return true;
}

// The order of the checks fixes the code: invalid number, no such file, another context, not
// visible to the user. remove() depends on not_addressed being kept apart from the others. file is
// written only on rc::ok.
int Api::reachable_file(const Call& call, std::int64_t isn, StoredFile& file) {
    if (isn < 1) {
        return rc::bad_isn;
    }
    auto found = meta_.get_file(isn, call.session.user_id);
    if (!found) {
        return rc::file_not_found;
    }
    if (found->context_id != call.session.context_id) {
        return rc::other_context;
    }
    if (!meta_.is_visible(*found, Viewer{call.session.context_id, call.session.user_id})) {
        return rc::not_addressed;
    }
    file = std::move(*found);
    return rc::ok;
}

int Api::withdrawable_file(const Call& call, std::int64_t isn, StoredFile& file) {
    // A sender may take back what it sent: an agent that finds its source file changed while it
    // was read removes the copy before anybody receives it as whole.
    auto found = meta_.get_file(isn, call.session.user_id);
    // Goes by the user who uploaded, not by the origin name, so a file sent in the name of a group
    // can be withdrawn by the member who sent it, but not by the rest of the group on this ground.
    // A failure gives not_addressed, the code that led remove() here, so its answer does not
    // change.
    if (!found || found->context_id != call.session.context_id ||
        found->origin_user_id != call.session.user_id) {
        return rc::not_addressed;
    }
    file = std::move(*found);
    return rc::ok;
}

// The checks and the opening of the content come before the first byte is sent, because once
// streaming has begun the code can no longer be changed.
void Api::download(Call& call, std::int64_t isn) {
    StoredFile file;
    if (int code = reachable_file(call, isn, file); code != rc::ok) {
        refuse(call, code, "download of ISN " + std::to_string(isn));
        return;
    }
    // A purged file is served only when the query says purged=1, and then only while its content
    // is still there.
    auto purged = call.request.query.find("purged");
    bool allow_purged = purged != call.request.query.end() && purged->second == "1";
    if (file.record.purge_type != 0 && !allow_purged) {
        refuse(call, rc::purged, "download of purged ISN " + std::to_string(isn));
        return;
    }
    if (!file.content_present) {
        refuse(call, rc::content_discarded, "content of ISN " + std::to_string(isn));
        return;
    }
    auto in = content_.open(file.content_id);
    if (!in) {
        refuse(call, rc::server_read, "cannot open content of ISN " + std::to_string(isn));
        return;
    }
    audit_file(call, file);
    // The record travels in a header beside the raw content. Base64 keeps names and descriptions
    // with any characters valid in a header. The length sent is stored_size, the bytes actually
    // kept, which can differ from the size in the record.
    std::string meta = quorvanel::base64_encode(quorvanel::to_json(file.record).dump());
    // Part of the answer may already be out, so refuse() cannot be used; the broken transfer is
    // noted in the log and the audit line only.
    if (!call.response.stream({{"Quorvanel-Meta", meta}}, *in, file.record.stored_size)) {
        log_line("download of ISN " + std::to_string(isn) + " to " + call.peer + " cut short");
        call.audit.code = rc::network_dropped;
        call.audit.reason = "cut short";
        return;
    }
    call.audit.code = rc::ok;
}

// Prepares the receipt content first and then hands its row to the store together with the mark.
// Marking a file that is already received still answers ok, without another receipt.
void Api::mark_received(Call& call, std::int64_t isn) {
    StoredFile file;
    if (int code = reachable_file(call, isn, file); code != rc::ok) {
        refuse(call, code, "mark of ISN " + std::to_string(isn));
        return;
    }
    audit_file(call, file);
    drain(call.body, call.response);
    auto now = unix_now();
    std::optional<NewFile> receipt;
    // A receipt is written only for the first mark, only if the sender asked for confirmation, and
    // never for a file that is itself a receipt; otherwise receipts could answer each other
    // without end.
    if (!file.record.received && file.record.delivery_confirmation && file.record.receipt == 0) {
        if (int code = prepare_receipt(file, call.session, now, receipt); code != rc::ok) {
            refuse(call, code, "receipt for ISN " + std::to_string(isn) + " not written");
            return;
        }
    }
    bool first = false;
    int code =
        meta_.mark_received(isn, call.session.user_id, now, receipt ? &*receipt : nullptr, first);
    // The received flag was read before the mark, so two requests may both prepare a receipt. Only
    // the one for which first is true has its receipt recorded; the other's content has no row and
    // is removed here.
    if (receipt && !first) {
        content_.remove(receipt->content_id);
    }
    if (code != rc::ok) {
        refuse(call, code, "mark of ISN " + std::to_string(isn) + " not written");
        return;
    }
    // Called only once the receipt is recorded, so that a listing woken by it can find the new
    // row.
    if (receipt && first && committed_) {
        committed_(receipt->context_id, receipt->destination.name);
    }
    call.audit.code = rc::ok;
    call.response.code(rc::ok);
}

// May return rc::ok with receipt still empty: when the original sender no longer exists, the file
// is marked without a receipt. When receipt is filled, its content is already committed, and the
// caller must record it or remove it.
int Api::prepare_receipt(const StoredFile& file, const Session& by, std::int64_t now,
                         std::optional<NewFile>& receipt) {
    auto destination = meta_.find_principal(file.context_id, file.record.origin);
    if (!destination) {
        log_line("receipt for ISN " + std::to_string(file.record.isn) + ": origin " +
                 file.record.origin + " no longer exists");
        return rc::ok;
    }
    std::string text = "ISN=" + std::to_string(file.record.isn) +
                       "\r\nArquivo=" + file.record.name + "\r\nRecebidoPor=" + by.login +
                       "\r\nData=" + std::to_string(now) + "\r\n";
    auto writer = content_.begin_write();
    if (!writer->write(text.data(), text.size())) {
        return rc::server_write;
    }
    NewFile r;
    r.context_id = file.context_id;
    // "report.txt" becomes "report.txt.rec". If the longer name does not pass as a plain file
    // name, one built from the ISN is used, such as "recibo-12.rec".
    r.name = file.record.name + ".rec";
    if (!quorvanel::is_plain_file_name(r.name)) {
        r.name = "recibo-" + std::to_string(file.record.isn) + ".rec";
    }
    r.description = "Recibo de entrega";
    // The receipt travels the other way: it comes from the user who marked the file and goes to
    // the origin of that file, which may be a group.
    r.origin = by.login;
    r.origin_user_id = by.user_id;
    r.destination = *destination;
    r.size = r.stored_size = static_cast<std::int64_t>(text.size());
    r.sha256 = writer->sha256_hex();
    r.entry = now;
    r.receipt = 1;
    r.related_isn = file.record.isn;
    r.content_id = writer->commit();
    if (r.content_id.empty()) {
        return rc::server_write;
    }
    receipt = std::move(r);
    return rc::ok;
}

// Marks the row as purged; the content itself is not touched here. Recipients may remove a file,
// and so may the user who sent it.
void Api::remove(Call& call, std::int64_t isn) {
    StoredFile file;
    int code = reachable_file(call, isn, file);
    // Only this code leads to the second attempt. A bad number, a missing file or another context
    // stays refused as it is.
    if (code == rc::not_addressed) {
        code = withdrawable_file(call, isn, file);
    }
    if (code != rc::ok) {
        refuse(call, code, "removal of ISN " + std::to_string(isn));
        return;
    }
    audit_file(call, file);
    drain(call.body, call.response);
    // A file already purged is refused without calling set_purged() again with a new user and
    // time.
    code = file.record.purge_type != 0 ? rc::purged
                                       : meta_.set_purged(isn, 1, call.session.login, unix_now());
    if (code != rc::ok) {
        refuse(call, code, "removal of ISN " + std::to_string(isn));
        return;
    }
    log_line("ISN " + std::to_string(isn) + " removed by " + call.session.login + "@" +
             call.session.context);
    call.audit.code = rc::ok;
    call.response.code(rc::ok);
}

// What can be judged from the headers is checked first, so a client waiting for "100 Continue" is
// refused without sending its body. Then the body is written and hashed, size and hash are
// compared, the content is committed and the row inserted. A failure on the way aborts the writer
// or removes the committed content.
void Api::upload(Call& call) {
    std::string meta_text;
    if (!quorvanel::base64_decode(call.request.header("quorvanel-meta"), meta_text)) {
        refuse(call, rc::bad_data, "malformed upload metadata");
        return;
    }
    Json meta_json = quorvanel::parse_json(meta_text);
    if (meta_json.is_discarded()) {
        refuse(call, rc::bad_data, "malformed upload metadata");
        return;
    }
    quorvanel::UploadMeta m;
    std::string problem;
    // The code is looked at only after the audit fields are filled in, so a refusal for bad
    // metadata still logs whatever could be read.
    const int meta_code = quorvanel::upload_meta_from_json(meta_json, m, problem);
    call.audit.name = m.name;
    call.audit.destination = m.destination;
    call.audit.size = m.plain_size;
    call.audit.sha256 = m.sha256;
    if (meta_code != rc::ok) {
        refuse(call, meta_code, problem);
        return;
    }
    if (int code = take_protocol_data(call.request, m, problem); code != rc::ok) {
        refuse(call, code, problem);
        return;
    }
    // A Content-Length body announces its SHA-256 in the metadata; a chunked one, sent while
    // the client still hashes it, in its trailer.
    bool chunked = call.request.chunked;
    // True in exactly the two wrong cases: a chunked body whose metadata already has a hash, and a
    // body with Content-Length whose metadata has none.
    if (chunked != m.sha256.empty()) {
        refuse(call, rc::bad_parameter,
               chunked ? "sha256 of a chunked body belongs in its trailer" : "sha256 missing");
        return;
    }
    // A chunked body states no length up front, so the announced size becomes its upper limit.
    // Otherwise the two figures must agree before a byte is read.
    if (chunked) {
        call.body.limit(m.size);
    } else if (m.size != call.request.content_length) {
        refuse(call, rc::size_mismatch, "size differs from Content-Length");
        return;
    }
    auto destination = meta_.find_principal(call.session.context_id, m.destination);
    if (!destination) {
        refuse(call, rc::unknown_destination, "destination " + m.destination);
        return;
    }
    // Files go out under the user's own login unless the metadata names another origin. That must
    // be the user or a group the user belongs to, compared by ID, and the stored spelling of the
    // name replaces the one sent.
    std::string origin = call.session.login;
    call.audit.origin = origin;
    if (!m.origin.empty()) {
        auto o = meta_.find_principal(call.session.context_id, m.origin);
        bool allowed =
            o &&
            ((o->kind == PrincipalKind::user && o->id == call.session.user_id) ||
             (o->kind == PrincipalKind::group && meta_.is_member(call.session.user_id, o->id)));
        if (!allowed) {
            refuse(call, rc::bad_origin, "origin " + m.origin);
            return;
        }
        origin = o->name;
        call.audit.origin = origin;
    }
    if (m.related_isn != 0 && m.receipt == 0) {
        refuse(call, rc::related_without_receipt, "related ISN on an ordinary file");
        return;
    }
    if (m.receipt != 0 && m.related_isn == 0) {
        refuse(call, rc::receipt_without_related, "receipt without related ISN");
        return;
    }
    if (m.related_isn != 0) {
        // A receipt confirms a file its sender received: one the sender cannot see gets the
        // code a download of it would get.
        StoredFile related;
        if (int code = reachable_file(call, m.related_isn, related); code != rc::ok) {
            refuse(call, code, "related ISN " + std::to_string(m.related_isn));
            return;
        }
    }
    // Asked before the body only of a client that waits for "100 Continue": one already sending
    // it has its duplicate found by the insert, one statement fewer per small file.
    if (!chunked && call.awaiting_continue &&
        meta_.has_duplicate(call.session.context_id, m.name, m.sha256, *destination)) {
        refuse_duplicate(call, m.name, m.sha256);
        return;
    }
    // Clearing the flag matters for later refusals: the client now sends its body, so refuse()
    // must try to drain it instead of closing straight away.
    if (call.awaiting_continue) {
        call.response.send_continue();
        call.awaiting_continue = false;
    }

    auto writer = content_.begin_write();
    // After a failed write the rest of the body can still be drained, so the connection may
    // survive. After a malformed, overlong or broken-off body the start of the next request is
    // unknown, so the connection is marked to close before the refusal is sent.
    switch (receive_body(call.body, *writer, m.size)) {
    case ReceiveResult::ok:
        break;
    case ReceiveResult::write_failed:
        writer->abort();
        refuse(call, rc::server_write, "cannot write upload");
        return;
    case ReceiveResult::malformed:
        writer->abort();
        call.response.close_after();
        refuse(call, rc::bad_data, "upload body: " + call.body.problem());
        return;
    case ReceiveResult::too_long:
    case ReceiveResult::cut_short:
        writer->abort();
        call.response.close_after();
        refuse(call, rc::size_mismatch,
               "body ended early or ran long, " + std::to_string(writer->written()) + " of " +
                   std::to_string(m.size) + " bytes");
        return;
    }
    // The limit stops a chunked body that is too long, but one that ends properly can still be
    // shorter than announced; that is caught here.
    if (writer->written() != m.size) {
        writer->abort();
        refuse(call, rc::size_mismatch,
               "body of " + std::to_string(writer->written()) + " bytes, " +
                   std::to_string(m.size) + " announced");
        return;
    }
    // The trailer follows the last chunk, so it can be read only now that the body is complete.
    std::string announced = chunked ? call.body.trailer("quorvanel-sha256") : m.sha256;
    // From here the audit line shows the hash of what arrived, not the one the client claimed,
    // which helps when the two differ.
    call.audit.sha256 = writer->sha256_hex();
    if (!quorvanel::is_sha256_hex(announced)) {
        writer->abort();
        refuse(call, rc::bad_parameter, "no valid Quorvanel-Sha256 trailer");
        return;
    }
    if (writer->sha256_hex() != announced) {
        writer->abort();
        refuse(call, rc::corrupted, "SHA-256 of " + m.name + " differs");
        return;
    }
    // Known only now for a chunked body; checked before the content is synced and moved.
    // The insert checks again under its lock, against an upload finishing at the same time.
    if (chunked && meta_.has_duplicate(call.session.context_id, m.name, announced, *destination)) {
        writer->abort();
        refuse_duplicate(call, m.name, announced);
        return;
    }
    NewFile f;
    f.context_id = call.session.context_id;
    f.name = m.name;
    f.description = m.description;
    f.origin = origin;
    f.origin_user_id = call.session.user_id;
    f.destination = *destination;
    // Two sizes are kept: plain_size as declared by the client, and the number of bytes received,
    // which download() streams back. The hash covers the received bytes.
    f.size = m.plain_size;
    f.stored_size = m.size;
    f.sha256 = announced;
    f.crypt = m.crypt;
    f.entry = unix_now();
    f.receipt = m.receipt;
    f.related_isn = m.related_isn;
    f.delivery_confirmation = m.delivery_confirmation;
    f.protocol_code = m.protocol_code;
    f.protocol_data = m.protocol_data;
    f.download_folder = m.download_folder;
    f.force_folder = m.force_folder;
    // Committed before the insert, so that a row never names content that is not there yet. An
    // empty ID means that the content could not be stored.
    f.content_id = writer->commit();
    if (f.content_id.empty()) {
        refuse(call, rc::server_write, "cannot store upload");
        return;
    }
    std::int64_t isn = 0, control = 0;
    int code = meta_.insert_file(f, isn, control);
    // No row names the content after a returned error, so it is removed here. A StoreUnavailable
    // exception skips this and leaves the content in place, since the insert may have taken
    // effect.
    if (code != rc::ok) {
        content_.remove(f.content_id);
        if (code == rc::duplicate) {
            refuse_duplicate(call, m.name, f.sha256);
            return;
        }
        refuse(call, code, "upload of " + m.name + " not recorded");
        return;
    }
    // Told only after the row exists, with the same context and destination name that
    // hold_listing() collects for waiting listings.
    if (committed_) {
        committed_(f.context_id, f.destination.name);
    }
    call.audit.isn = isn;
    call.audit.control = control;
    call.audit.code = rc::ok;
    call.response.json(rc::ok, Json{{"isn", isn}, {"control", control}, {"entry", f.entry}});
}

// Looks only in the context of the session, so a user of another context is reported as not found.
// That answer bypasses refuse() and leaves no log line.
void Api::user(Call& call, const std::string& login) {
    drain(call.body, call.response);
    auto found = meta_.find_user(call.session.context, login);
    if (!found) {
        call.response.code(rc::user_not_found);
        return;
    }
    call.response.json(rc::ok, Json{{"login", found->login},
                                    {"full_name", found->full_name},
                                    {"groups", meta_.groups_of(found->id)}});
}

// Lists codes and descriptions without the text, which a client fetches for a single template
// through one_template().
void Api::templates(Call& call) {
    drain(call.body, call.response);
    Json list = Json::array();
    for (const auto& t : meta_.templates(call.session.context_id)) {
        list.push_back(Json{{"code", t.code}, {"description", t.description}});
    }
    call.response.json(rc::ok, Json{{"templates", std::move(list)}});
}

void Api::one_template(Call& call, const std::string& code_text) {
    drain(call.body, call.response);
    std::int64_t code = 0;
    // The range is checked on the 64-bit value, before the cast to int: "99999" is looked up,
    // "100000" is refused.
    if (!parse_isn(code_text, code) || code > 99999) {
        refuse(call, rc::bad_parameter, "template code " + code_text);
        return;
    }
    auto t = meta_.find_template(call.session.context_id, static_cast<int>(code));
    if (!t) {
        call.response.code(rc::template_not_found);
        return;
    }
    call.response.json(rc::ok, Json{{"template", template_json(*t)}});
}

// Finds a template in one of two ways: mode 1 derives the code from the rule for an origin and
// destination, and mode 2 takes template_code as sent.
void Api::protocol(Call& call) {
    Json body;
    if (int code = json_body(call, body); code != rc::ok) {
        refuse(call, code, "malformed protocol body");
        return;
    }
    int mode = 0, code = 0;
    std::string origin, destination;
    JsonReader r(body, {"mode", "template_code", "origin", "destination"});
    r.integer("mode", mode, 1, 2);
    r.integer("template_code", code, 0, 99999);
    r.text("origin", origin, 256);
    r.text("destination", destination, 256);
    // The reader accepts only 1 or 2 and does not complain about an absent field, so a mode still
    // at 0 means that it was left out.
    if (!r.ok() || mode == 0) {
        refuse(call, rc::bad_parameter, r.ok() ? "mode missing" : r.problem());
        return;
    }
    // An empty origin stands for the user's own login. The code found replaces any template_code
    // in the request.
    if (mode == 1) {
        auto rule = meta_.template_for(call.session.context_id,
                                       origin.empty() ? call.session.login : origin, destination);
        if (!rule) {
            call.response.code(rc::template_not_found);
            return;
        }
        code = *rule;
    }
    // Both modes meet here. A rule whose template does not exist gives the same answer as having
    // no rule.
    auto t = meta_.find_template(call.session.context_id, code);
    if (!t) {
        call.response.code(rc::template_not_found);
        return;
    }
    call.response.json(rc::ok, Json{{"template", template_json(*t)}});
}

} // namespace qorvex::server
