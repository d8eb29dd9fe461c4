/*
 * Answers the console's HTTP requests, one WebResponse for each. handle is the gate: it sends
 * static pages and metrics out without a session, and takes every other known path through the
 * origin check, the logon or session lookup, the CSRF token for a POST and, for service actions,
 * the role. Only then does a method such as agents, events or service run, so those methods do not
 * check the caller themselves. They share the session store, the logon throttle, a cache of
 * service states and a mutex that lets one service action run at a time. Data folders are
 * addressed by their index in the configuration, through folder_of.
 */
#include "web/web_console.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <thread>

#include "agent/core/status_snapshot.h"
#include "platform/tick.h"
#include "server/password_hash.h"
#include "shared/activity_constants.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/paths.h"
#include "shared/service_actions.h"
#include "shared/status_paths.h"
#include "shared/status_reading.h"
#include "shared/text_numbers.h"
#include "web/event_feed.h"
#include "web/http_form.h"
#include "web/static_files.h"

namespace qorvex::web {
namespace {

constexpr const char* kCookieName = "orbelweb";
// The metrics of all agents together stay far below this; a bigger file is not a metrics file.
constexpr std::size_t kMetricsLimit = 4 * 1024 * 1024;
// Verified when the account does not exist, so the answer takes as long as for a wrong password.
constexpr const char* kNoAccountHash =
    "scrypt$16384$8$1$00000000000000000000000000000000$"
    "0000000000000000000000000000000000000000000000000000000000000000";

void log_line(const std::string& text) {
    std::cerr << "orbel-web: " << text << std::endl;
}

std::string now_text() {
    return format_date_time(now(), "dd/mm/yyyy hh:nn:ss");
}

// An absent parameter and an empty one both give "". Where the difference matters, as for limit,
// after and before, has_query is asked first.
std::string query(const WebRequest& request, const char* name) {
    const auto it = request.http.query.find(name);
    return it == request.http.query.end() ? std::string() : it->second;
}

bool has_query(const WebRequest& request, const char* name) {
    return request.http.query.count(name) != 0;
}

// With clear, the name and the Path must be the same as when the cookie was set, or the browser
// would keep the old one beside it; Max-Age=0 makes it drop the cookie. HttpOnly hides the id from
// page scripts.
std::string cookie_header(const std::string& value, bool tls, bool clear) {
    std::string text =
        std::string(kCookieName) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
    if (clear) {
        text += "; Max-Age=0";
    }
    // Secure is added only over TLS, since a browser would not send such a cookie back over plain
    // HTTP and the logon would seem to be lost.
    if (tls) {
        text += "; Secure";
    }
    return text;
}

// A POST from a page of another origin is refused before anything else: the session cookie is
// SameSite=Strict already, and this holds for the logon too, which has no token yet.
bool same_origin(const WebRequest& request) {
    const std::string origin = request.http.header("origin");
    // Clients that are not browsers usually send no Origin. They pass here, and every POST except
    // the logon still has to bring the CSRF token.
    if (origin.empty()) {
        return true;
    }
    const std::string host = request.http.header("host");
    return origin == (request.tls ? "https://" : "http://") + host;
}

Json line_json(const EventLine& line) {
    Json out{{"id", line.id},           {"time", line.time},         {"task", line.task},
             {"message", line.message}, {"progress", line.progress}, {"error", line.error}};
    // Sent only when true; a reader of the JSON takes its absence as false.
    if (line.continuation) {
        out["continuation"] = true;
    }
    return out;
}

} // namespace

WebResponse error_response(int status, const std::string& message) {
    WebResponse response;
    response.status = status;
    response.body = dump_json(Json{{"erro", message}});
    return response;
}

WebResponse json_response(const Json& body, int status) {
    WebResponse response;
    response.status = status;
    response.body = dump_json(body);
    return response;
}

// The parameter is moved from first, so the other members are built from config_. This relies on
// config_ being declared before them in the class. services is kept as a reference and must
// outlive the console.
WebConsole::WebConsole(WebConfig config, ServiceControl& services)
    : config_(std::move(config)), services_(services), accounts_(config_.accounts_file),
      sessions_(std::chrono::minutes(config_.session_minutes)),
      service_cache_(services, config_.agent_service, config_.monitor_service) {}

// These two answers are written to the channel piece by piece instead of being returned whole.
// handle has no branch for them and would answer 404.
bool WebConsole::is_stream(const WebRequest& request) {
    return request.http.method == "GET" &&
           (request.http.path == "/api/stream" || request.http.path == "/api/history.csv");
}

WebResponse WebConsole::handle(const WebRequest& request) {
    const std::string& method = request.http.method;
    const std::string& path = request.http.path;
    const bool is_get = method == "GET";
    // From here on a request is either GET or POST, so !is_get means POST in all the tests below.
    if (!is_get && method != "POST") {
        return error_response(405, "Método não permitido.");
    }
    // Served without a session, because the logon page has to load before there can be one.
    if (path == "/" || path.starts_with("/static/")) {
        return is_get ? page(path) : error_response(405, "Método não permitido.");
    }
    // Also ahead of the session lookup: a scraper brings no cookie.
    if (path == "/metrics") {
        return is_get ? metrics() : error_response(405, "Método não permitido.");
    }
    if (!path.starts_with("/api/")) {
        return error_response(404, "Caminho desconhecido.");
    }
    if (!is_get && !same_origin(request)) {
        return error_response(403, "Origem da requisição não permitida.");
    }
    // Must stay above the caller lookup, which would refuse everyone who has not logged on yet.
    if (path == "/api/logon") {
        return is_get ? error_response(405, "Método não permitido.") : logon(request);
    }
    WebResponse refusal;
    const std::optional<Caller> who = caller(request, refusal);
    if (!who) {
        return refusal;
    }
    // Covers every POST that relies on a session, logoff included. GET requests skip it, so a
    // branch that changes something must not accept GET.
    if (!is_get && !csrf_ok(request, who->session)) {
        return error_response(403, "Token CSRF ausente ou inválido.");
    }
    if (path == "/api/logoff") {
        return is_get ? error_response(405, "Método não permitido.") : logoff(request);
    }
    if (path == "/api/service") {
        if (is_get) {
            return error_response(405, "Método não permitido.");
        }
        // This role was read from the account during this request, so a demoted operator is
        // stopped here even with an old session.
        if (who->role != Role::operator_role) {
            return error_response(403, "Sua conta não tem permissão para esta ação.");
        }
        return service(request);
    }
    // Only reading paths remain. A POST to an unknown path under /api/ therefore gets 405, not
    // 404.
    if (!is_get) {
        return error_response(405, "Método não permitido.");
    }
    if (path == "/api/session") {
        return session_answer(who->session, who->role);
    }
    if (path == "/api/agents") {
        return agents();
    }
    if (path == "/api/events") {
        return events(request);
    }
    if (path == "/api/history") {
        return history_page(request);
    }
    return error_response(404, "Caminho desconhecido.");
}

// Goes from cookie to session to account, and each step can end in the same 401, so the answer
// does not tell which one failed. refusal is filled only when nullopt is returned.
std::optional<WebConsole::Caller> WebConsole::caller(const WebRequest& request,
                                                     WebResponse& refusal) {
    const auto cookies = parse_cookies(request.http.header("cookie"));
    const auto it = cookies.find(kCookieName);
    std::optional<WebSession> session;
    if (it != cookies.end()) {
        session = sessions_.find(it->second);
    }
    if (!session) {
        refusal = error_response(401, "Sessão encerrada ou inexistente: entre novamente.");
        return std::nullopt;
    }
    // The account as the file says now: removed or changed, it counts from this request on.
    const std::optional<Account> account = accounts_.find(session->user);
    if (!account || server::is_disabled_password(account->hash)) {
        // The session is closed, not just refused, so the same cookie does not work again if the
        // account is later restored.
        sessions_.close(session->id);
        refusal = error_response(401, "Sessão encerrada ou inexistente: entre novamente.");
        return std::nullopt;
    }
    // Takes the role from the account rather than from the session, where it is as old as the
    // logon.
    return Caller{*session, account->role};
}

// The expected token is the one session_answer gave to the page, which has to send it back in a
// header of its own; a cookie alone does not pass.
bool WebConsole::csrf_ok(const WebRequest& request, const WebSession& session) const {
    return same_token(request.http.header("x-csrf-token"), session.csrf);
}

// The requested name is only compared with the entries of the static list and never used to build
// a path, so "/static/../x" simply finds nothing.
WebResponse WebConsole::page(const std::string& path) const {
    const std::string name =
        path == "/" ? "index.html" : path.substr(std::string("/static/").size());
    for (const StaticFile& file : static_files()) {
        if (file.name == name) {
            const std::string_view type = static_content_type(name);
            // A file whose type is not known is answered as not found instead of being sent with a
            // guessed type.
            if (type.empty()) {
                break;
            }
            WebResponse response;
            response.content_type = std::string(type);
            response.body = std::string(file.bytes);
            // Static files hold nothing of a session, so they may be cached.
            response.no_store = false;
            return response;
        }
    }
    return error_response(404, "Arquivo não encontrado.");
}

// Serves both the logon and /api/session, which lets a reloaded page get its CSRF token again. The
// role comes separately because the one in the session may be out of date.
WebResponse WebConsole::session_answer(const WebSession& session, Role role) const {
    return json_response(
        Json{{"user", session.user}, {"role", role_name(role)}, {"csrf", session.csrf}});
}

WebResponse WebConsole::logon(const WebRequest& request) {
    std::map<std::string, std::string> form;
    if (!parse_form(request.body, form)) {
        return error_response(400, "Formulário malformado.");
    }
    const std::string user = form["user"];
    const std::string password = form["password"];
    // Address and name together: failed attempts on one name from one address do not slow the same
    // user elsewhere, or other names from that address.
    const std::string key = request.peer + "|" + user;
    const std::chrono::milliseconds delay = throttle_.begin(key);
    // The wait comes before the password is looked at, so a right and a wrong one are delayed
    // alike. It holds this request's thread for that time.
    std::this_thread::sleep_for(delay);
    const std::optional<Account> account =
        valid_account_name(user) ? accounts_.find(user) : std::nullopt;
    // The order of the two operands matters: the hash is computed first even when there is no
    // account. With has_value() in front, an unknown name would be answered faster than a wrong
    // password.
    const bool ok = server::verify_password(password, account ? account->hash : kNoAccountHash) &&
                    account.has_value();
    if (!ok) {
        throttle_.failed(key);
        // An accounts file that cannot be read looks like an unknown account up to this point.
        // Asking for the problem turns a misleading 401 into a 503 and leaves the cause in the
        // log.
        const std::string problem = accounts_.problem();
        if (!problem.empty()) {
            log_line("accounts refused: " + problem);
            return error_response(503, "As contas do console não podem ser lidas: veja o "
                                       "registro do sistema.");
        }
        // A name that fails the check is not copied into the log, which keeps arbitrary text from
        // the request out of it.
        log_line("logon refused for " + (valid_account_name(user) ? user : "(invalid name)") +
                 " from " + request.peer);
        // The wait is told, so the page can say why the answer was slow.
        return json_response(
            Json{{"erro", "Usuário ou senha inválidos."}, {"espera_ms", delay.count()}}, 401);
    }
    throttle_.succeeded(key);
    // account is certain to hold a value here, since ok includes has_value().
    const WebSession session = sessions_.open(account->name, account->role);
    WebResponse response = session_answer(session, account->role);
    response.headers.emplace_back("Set-Cookie", cookie_header(session.id, request.tls, false));
    return response;
}

WebResponse WebConsole::logoff(const WebRequest& request) {
    const auto cookies = parse_cookies(request.http.header("cookie"));
    if (const auto it = cookies.find(kCookieName); it != cookies.end()) {
        // Removing the session on the server is what ends it; the cleared cookie below only tidies
        // up the browser.
        sessions_.close(it->second);
    }
    WebResponse response = json_response(Json::object());
    response.headers.emplace_back("Set-Cookie", cookie_header("", request.tls, true));
    return response;
}

// An empty value means the first folder. With two folders, "0" and "1" are accepted, while "2",
// "-1" and "x" give nullptr and leave index untouched. The pointer leads into config_.folders, so
// that list must not change while it is in use.
const WebFolder* WebConsole::folder_of(const std::string& value, int& index) const {
    const std::string text = value.empty() ? "0" : value;
    const auto n = parse_int64(text);
    if (!n || *n < 0 || *n >= static_cast<std::int64_t>(config_.folders.size())) {
        return nullptr;
    }
    index = static_cast<int>(*n);
    return &config_.folders[static_cast<std::size_t>(*n)];
}

WebResponse WebConsole::agents() {
    // States and tick are taken once, before the loop, so all agents in one answer are judged at
    // the same moment.
    const ServiceStates states = service_cache_.get();
    const std::uint64_t tick = platform::tick_ms();
    Json list = Json::array();
    for (std::size_t i = 0; i < config_.folders.size(); ++i) {
        list.push_back(agent_json(static_cast<int>(i), config_.folders[i], states, config_,
                                  kind_memory_, tick));
    }
    return json_response(Json{{"now", now_text()}, {"agents", std::move(list)}});
}

WebResponse WebConsole::events(const WebRequest& request) {
    int index = 0;
    const WebFolder* folder = folder_of(query(request, "agent"), index);
    if (folder == nullptr) {
        return error_response(404, "Pasta de dados desconhecida.");
    }
    const std::string kind = query(request, "kind");
    // The kind must be one of the known session lists. The folder below is then built from the
    // list's own entry, not from the text in the query.
    const auto known =
        std::find_if(kStatusSessoes.begin(), kStatusSessoes.end(),
                     [&](const StatusSessao& s) { return f_NomeSemExtensao(s.lista) == kind; });
    if (known == kStatusSessoes.end()) {
        return error_response(404, "Tipo de sessão desconhecido: " + kind);
    }
    int limit = kDefaultEventLimit;
    if (has_query(request, "limit")) {
        const auto n = parse_int64(query(request, "limit"));
        if (!n || *n < 1 || *n > kMaxEventLimit) {
            return error_response(400, "Parâmetro inválido: limit");
        }
        limit = static_cast<int>(*n);
    }
    std::optional<LineCursor> after;
    std::optional<LineCursor> before;
    // The assignment inside the condition is intended: without the parameter, after stays empty;
    // with one that does not parse, the request is refused instead of being read as if it had
    // none.
    if (has_query(request, "after") && !(after = parse_line_id(query(request, "after")))) {
        return error_response(400, "Parâmetro inválido: after");
    }
    if (has_query(request, "before") && !(before = parse_line_id(query(request, "before")))) {
        return error_response(400, "Parâmetro inválido: before");
    }
    TPathTray paths(folder->data_folder);
    // The root is set before a folder is asked for, so that a STATUS_ROOT from the configuration
    // is respected.
    paths.p_DefineRaiz(status_root_of(*folder));
    const std::string session_folder = paths.f_DirTty(known->lista);
    const std::string task = query(request, "task");
    // after wins when both cursors are given. With neither, before is empty and the newest lines
    // are returned.
    const EventPage page = after ? read_lines_after(session_folder, task, *after, limit)
                                 : read_last_lines(session_folder, task, before, limit);
    Json lines = Json::array();
    for (const EventLine& line : page.lines) {
        lines.push_back(line_json(line));
    }
    Json out{{"generation", page.generation}, {"lines", std::move(lines)}};
    // Left out of an answer to after: the caller already holds the earlier lines and did not ask
    // about them.
    if (!after) {
        out["more_before"] = page.more_before;
    }
    if (page.restarted) {
        out["restarted"] = true;
    }
    // A read error goes along with status 200, so any lines that were read still reach the page.
    if (!page.error.empty()) {
        out["read_error"] = page.error;
    }
    return json_response(out);
}

WebResponse WebConsole::service(const WebRequest& request) {
    std::map<std::string, std::string> form;
    if (!parse_form(request.body, form)) {
        return error_response(400, "Formulário malformado.");
    }
    int index = 0;
    // operator[] gives "" for a missing field, which folder_of takes as the first folder.
    const WebFolder* folder = folder_of(form["agent"], index);
    if (folder == nullptr) {
        return error_response(404, "Pasta de dados desconhecida.");
    }
    const std::string action = form["action"];
    if (action != "start" && action != "stop") {
        return error_response(400, "Parâmetro inválido: action (start ou stop)");
    }
    // Tries the lock instead of waiting: a second action gets 409 at once. The lock is held until
    // the return, so the states in the answer are also read before another action can start.
    std::unique_lock lock(action_mutex_, std::try_to_lock);
    if (!lock) {
        return error_response(409, "Outra ação de serviço está em andamento: aguarde.");
    }
    TPathTray paths(folder->data_folder);
    paths.p_DefineRaiz(status_root_of(*folder));
    const bool alive = read_agent_liveness(paths.f_ArqMonFms(), platform::tick_ms()).alive;
    // The service names are the same for every folder; the chosen folder decides only the liveness
    // check and the run control file.
    ServiceActionSettings settings{
        config_.agent_service, config_.monitor_service, folder->data_folder + kAgentRunControlName,
        std::chrono::milliseconds(60000), " Confira a pasta de dados em orbel-web.conf."};
    ServiceActionHooks hooks;
    hooks.pause = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    ServiceActions actions(services_, settings, hooks);
    ServiceActionOutcome outcome;
    if (action == "stop") {
        const StopPlan plan = actions.plan_stop(alive);
        // The answer counts for the question the page showed: if the agent's state has changed
        // the question since, it is asked again.
        const std::string& asked = form["question"];
        // Stopping takes two requests. The first, without confirm, gets 409 with the question; the
        // second brings confirm=yes and the text that was shown. If the plan now asks something
        // else, the new question is sent back and nothing is stopped.
        if (form["confirm"] != "yes" || (!asked.empty() && asked != plan.question)) {
            return json_response(Json{{"question", plan.question}, {"title", kQuestionTitle}}, 409);
        }
        outcome = actions.stop(plan);
    } else {
        outcome = actions.start();
    }
    // Without this, get() could return states cached before the action.
    service_cache_.forget();
    const ServiceStates states = service_cache_.get();
    log_line(std::string("service ") + action +
             " asked: " + (outcome.done ? "done" : "not done: " + outcome.message));
    // An action that did not succeed is still a 200: the page has to look at "ok" and "message".
    return json_response(
        Json{{"ok", outcome.done},
             {"message", outcome.message},
             {"warnings", outcome.warnings},
             {"services", services_json(states, config_.agent_service, config_.monitor_service)}});
}

WebResponse WebConsole::metrics() const {
    if (config_.metrics_folders.empty()) {
        return error_response(404, "Nenhuma pasta de métricas configurada.");
    }
    std::string text;
    for (const std::string& folder : config_.metrics_folders) {
        std::vector<std::string> files;
        // With an error_code the iterator does not throw: a folder that is missing or cannot be
        // read adds nothing, and the other folders are still served.
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            // Only the last extension counts, so a file still being written as "x.prom.tmp" is
            // passed over.
            if (it->path().extension() == ".prom") {
                files.push_back(it->path().string());
            }
        }
        // Directory order is unspecified; sorting keeps the output the same from one scrape to the
        // next.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            const StatusRead read = read_status_bytes(file, kMetricsLimit);
            // A file that does not fit is left out whole, never cut, and later ones are still
            // tried: with 3 MiB gathered, a file of 2 MiB is skipped and one of 1 MiB is taken.
            if (!read.ok() || text.size() + read.text.size() > kMetricsLimit) {
                continue;
            }
            text += read.text;
            // Keeps the last sample of one file from running into the first line of the next.
            if (!text.empty() && text.back() != '\n') {
                text += '\n';
            }
        }
    }
    WebResponse response;
    response.content_type = "text/plain; version=0.0.4; charset=utf-8";
    response.body = std::move(text);
    return response;
}

} // namespace qorvex::web
