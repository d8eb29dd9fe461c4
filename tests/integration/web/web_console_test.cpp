// The real orbel-web over loopback: logon, roles and CSRF, the security headers, the states of
// the kinds, event pages and the live stream, service actions, secrets, TLS and the accounts
// file, against status roots written with the agent's own file routines and a real agent.
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/tick.h"
#include "shared/files.h"
#include "shared/history/history_writer.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "web_fixture.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

// A status root as the agent keeps it: the monitoring file's tick, a kind's status file, its
// list file renamed into numbered pieces.
class StatusRoot {
public:
    explicit StatusRoot(std::string root) : root_(std::move(root)) {
        fs::create_directories(root_);
    }
    const std::string& path() const { return root_; }
    std::string kind_folder(const std::string& kind) const { return root_ + "/" + kind + ".tty"; }

    void alive() const { tick(platform::tick_ms()); }
    void dead() const { tick(platform::tick_ms() > 60000 ? platform::tick_ms() - 60000 : 1); }
    void tick(std::uint64_t value) const {
        f_GravaIni(root_ + "/Monitor.ini", "Monitor", "GetTickCount", std::to_string(value));
    }
    void status(const std::string& kind, int signal, const std::string& text) const {
        fs::create_directories(kind_folder(kind));
        const std::string file = kind_folder(kind) + "/Status.ini";
        f_GravaIni(file, "Status", "Sinalizacao", std::to_string(signal));
        f_GravaIni(file, "Status", "StatusBar", text);
        f_GravaIni(file, "Status", "Ativo", "Sim");
    }
    // Publishes the lines as the next piece, the way the session does: appended to the list
    // file, which is then renamed.
    int publish(const std::string& kind, const std::vector<std::string>& lines) {
        fs::create_directories(kind_folder(kind));
        const std::string list = kind_folder(kind) + "/" + kind + ".lst";
        for (const std::string& line : lines) {
            f_GravaLinha(list, line);
        }
        const int n = ++pieces_[kind];
        fs::rename(list, kind_folder(kind) + "/" + std::to_string(n) + ".tty");
        return n;
    }
    // The agent starting the kind's session again: its folder and pieces deleted.
    void restart(const std::string& kind) {
        fs::remove_all(kind_folder(kind));
        pieces_[kind] = 0;
    }

private:
    std::string root_;
    std::map<std::string, int> pieces_;
};

std::string event_line(const std::string& task, const std::string& message) {
    return "05/01/2027 03:40:10 : [" + task + "] " + message;
}

json body_of(const HttpAnswer& answer) {
    return json::parse(answer.body, nullptr, false);
}

const json& kind_of(const json& agent, const std::string& kind) {
    for (const json& k : agent.at("kinds")) {
        if (k.at("kind") == kind) {
            return k;
        }
    }
    static const json none;
    return none;
}

// One console over one agent data folder, the operator logged on.
struct OneAgent {
    WebConsoleProcess web;
    StatusRoot root{web.file("data/Qorvex.fms")};
    OneAgent(std::vector<std::string> conf = {}) {
        conf.push_back("folder = " + web.file("data"));
        web.start({conf, {}});
    }
};

TEST(WebConsole, LogonRolesAndCsrfGuardEveryAction) {
    OneAgent one;
    HttpClient anonymous(one.web.base());
    EXPECT_EQ(anonymous.get("/api/agents").status, 401);
    EXPECT_EQ(anonymous.logon(kOperator, "senha errada").status, 401);
    EXPECT_EQ(anonymous.logon("ninguem", kOperatorPassword).status, 401);

    HttpClient viewer(one.web.base());
    const HttpAnswer logged = viewer.logon(kViewer, kViewerPassword);
    ASSERT_EQ(logged.status, 200) << logged.body;
    EXPECT_EQ(body_of(logged).at("role"), "viewer");
    const std::string cookie = logged.header("set-cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "plain HTTP: " << cookie;
    EXPECT_EQ(viewer.get("/api/agents").status, 200);
    EXPECT_EQ(viewer.act("/api/service", "action=stop").status, 403) << "a viewer may not act";

    HttpClient op(one.web.base());
    ASSERT_EQ(op.logon(kOperator, kOperatorPassword).status, 200);
    struct Case {
        const char* what;
        std::vector<std::string> headers;
        long status;
    };
    const Case cases[] = {
        {"no token", {}, 403},
        {"a wrong token", {"X-CSRF-Token: " + std::string(64, '0')}, 403},
        {"the viewer's token", {"X-CSRF-Token: " + viewer.csrf()}, 403},
        {"another origin", {"X-CSRF-Token: " + op.csrf(), "Origin: http://evil.example"}, 403},
        // Confirmation first: the action is reachable, and asks its question.
        {"its own token", {"X-CSRF-Token: " + op.csrf()}, 409},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = op.post("/api/service", "action=stop", c.headers);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_TRUE(body_of(answer).is_object()) << c.what << ": " << answer.body;
    }
    EXPECT_EQ(body_of(op.act("/api/service", "action=stop")).at("question"),
              "Confirma desativação do serviço?");
    EXPECT_TRUE(one.web.systemctl().requests().empty()) << "nothing was started or stopped";

    // Logged off, the cookie is worth nothing, even sent again by hand.
    const std::string id = cookie.substr(cookie.find('=') + 1, 64);
    ASSERT_EQ(op.act("/api/logoff", "").status, 200);
    EXPECT_EQ(op.get("/api/session").status, 401);
    EXPECT_EQ(anonymous.get("/api/session", {"Cookie: orbelweb=" + id}).status, 200)
        << "the viewer's session is not touched by another's logoff";

    // An account removed counts from the next request on.
    const platform::CapturedRun removed = platform::run_capture(
        {one.web.program(), "user", "remove", kViewer, "--accounts", one.web.accounts()},
        seconds(30), 65536, true);
    ASSERT_EQ(removed.status.code, 0) << removed.output;
    EXPECT_EQ(viewer.get("/api/agents").status, 401);
}

TEST(WebConsole, LogonSlowsDownRepeatedFailuresOfOneAddress) {
    OneAgent one;
    HttpClient guesser(one.web.base());
    std::vector<long> waits;
    for (int i = 0; i < 4; ++i) {
        const HttpAnswer answer = guesser.logon(kOperator, "palpite-" + std::to_string(i));
        ASSERT_EQ(answer.status, 401);
        waits.push_back(body_of(answer).at("espera_ms").get<long>());
    }
    EXPECT_EQ(waits[0], 0);
    EXPECT_EQ(waits[1], 0);
    EXPECT_GT(waits[2], 0) << "the third failure in a row waits";
    EXPECT_GT(waits[3], waits[2]) << "and each further one longer";
    // The right password still gets in (after its wait), and clears the count.
    EXPECT_EQ(guesser.logon(kOperator, kOperatorPassword).status, 200);
    const HttpAnswer after = guesser.logon(kOperator, "outro-palpite");
    EXPECT_EQ(body_of(after).at("espera_ms").get<long>(), 0);
}

TEST(WebConsole, EveryAnswerCarriesTheSecurityHeaders) {
    WebConsoleProcess web;
    // Where the agent writes its metrics by default: served without being configured.
    fs::create_directories(web.file("data/Metricas"));
    write_text(web.file("data/Metricas/qorvex.prom"), "qorvex_files_total{kind=\"TrEntrad\"} 7\n");
    web.start({{"folder = " + web.file("data")}, {}});
    HttpClient client(web.base());
    ASSERT_EQ(client.logon(kOperator, kOperatorPassword).status, 200);
    struct Case {
        const char* path;
        long status;
        bool api;
    };
    const Case cases[] = {
        {"/", 200, false},
        {"/static/index.html", 200, false},
        {"/static/../../etc/passwd", 404, false},
        {"/api/agents", 200, true},
        {"/api/session", 200, true},
        {"/api/events?kind=TrEntrad", 200, true},
        {"/api/events?kind=..%2F..%2Fetc", 404, true},
        {"/api/events?kind=TrEntrad&after=xyz", 400, true},
        {"/api/nada", 404, true},
        {"/metrics", 200, false},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = client.get(c.path);
        EXPECT_EQ(answer.status, c.status) << c.path << ": " << answer.body;
        const std::string csp = answer.header("content-security-policy");
        EXPECT_TRUE(csp.starts_with("default-src 'self'")) << c.path << ": " << csp;
        EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << c.path;
        EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << c.path;
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << c.path;
        if (c.api) {
            EXPECT_EQ(answer.header("cache-control"), "no-store") << c.path;
        }
        if (answer.status >= 400) {
            EXPECT_TRUE(body_of(answer).contains("erro")) << c.path << ": " << answer.body;
        }
    }
    EXPECT_NE(client.get("/metrics").body.find("qorvex_files_total{kind=\"TrEntrad\"} 7"),
              std::string::npos);
}

// The states an operator must tell apart, each in a data folder of its own, read by a console
// that runs as an ordinary user (root reads everything, whatever its mode).
TEST(WebConsole, StatesAreToldApart) {
    WebConsoleProcess web;
    const auto folder = [&](const std::string& name) { return web.file(name); };
    StatusRoot live(folder("vivo/Qorvex.fms"));
    live.alive();
    live.status("TrEntrad", 2, "Processando...");
    live.status("TrUplEsp", 1, "Executando...");
    StatusRoot dead(folder("morto/Qorvex.fms"));
    dead.dead();
    dead.status("TrEntrad", 2, "Processando...");
    fs::create_directories(folder("nunca"));
    StatusRoot odd(folder("estranho/Qorvex.fms"));
    odd.alive();
    fs::create_directories(odd.kind_folder("TrEntrad") + "/Status.ini");
    StatusRoot closed(folder("fechado/Qorvex.fms"));
    closed.alive();
    closed.status("TrEntrad", 0, "");
    for (const char* name : {"vivo", "morto", "nunca", "estranho", "fechado"}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder(name))) {
            fs::permissions(entry.path(), fs::perms::others_read | fs::perms::others_exec,
                            fs::perm_options::add);
        }
        fs::permissions(folder(name), fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::add);
    }
    ASSERT_EQ(::chmod(closed.path().c_str(), 0), 0);
    web.start({{"folder = " + folder("vivo"), "folder = " + folder("morto"),
                "folder = " + folder("nunca"), "folder = " + folder("estranho"),
                "folder = " + folder("fechado")},
               "nobody"});
    HttpClient client(web.base());
    ASSERT_EQ(client.logon(kOperator, kOperatorPassword).status, 200) << web.log();
    live.alive();
    const HttpAnswer answer = client.get("/api/agents");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json agents = body_of(answer).at("agents");
    ASSERT_EQ(agents.size(), 5U);
    struct Case {
        int agent;
        const char* kind;
        const char* state;
        const char* lamp;
    };
    const Case cases[] = {
        {0, "TrEntrad", "running", "red"},          {0, "TrUplEsp", "running", "yellow"},
        {0, "TrUplGen", "off", "silver"},           {1, "TrEntrad", "agent_dead", "black"},
        {2, "TrEntrad", "missing", "silver"},       {3, "TrEntrad", "cannot_read", "silver"},
        {4, "TrEntrad", "no_permission", "silver"},
    };
    for (const Case& c : cases) {
        const json& kind = kind_of(agents[static_cast<std::size_t>(c.agent)], c.kind);
        EXPECT_EQ(kind.value("state", ""), c.state) << c.agent << " " << c.kind << ": " << kind;
        EXPECT_EQ(kind.value("lamp", ""), c.lamp) << c.agent << " " << c.kind;
        EXPECT_FALSE(kind.value("state_text", "").empty()) << c.agent << " " << c.kind;
    }
    EXPECT_TRUE(agents[0].at("alive").get<bool>());
    // The agent starting an activation deletes the kind's folder and makes it again: a kind
    // seen a moment ago is preparing, not one the agent never ran.
    fs::remove_all(live.kind_folder("TrEntrad"));
    live.alive();
    const json starting = kind_of(body_of(client.get("/api/agents")).at("agents")[0], "TrEntrad");
    EXPECT_EQ(starting.value("state", ""), "running") << starting;
    EXPECT_EQ(starting.value("lamp", ""), "yellow") << starting;
    EXPECT_FALSE(agents[1].at("alive").get<bool>());
    EXPECT_NE(agents[4].at("read_error").get<std::string>(), "") << "says what it could not read";
    ::chmod(closed.path().c_str(), 0755);
}

TEST(WebConsole, EventPagesPageBackResumeAndFilterByTask) {
    OneAgent one;
    StatusRoot& root = one.root;
    root.alive();
    root.publish("TrEntrad", {event_line("T1", "Recebido A.TXT"), event_line("", "Erro na conexão"),
                              "continuação da mensagem"});
    root.publish("TrEntrad",
                 {event_line("T2", "Recebido B.TXT"), event_line("T1", "50%<<progresso>>")});
    HttpClient client(one.web.base());
    ASSERT_EQ(client.logon(kViewer, kViewerPassword).status, 200);

    const json all = body_of(client.get("/api/events?kind=TrEntrad"));
    ASSERT_EQ(all.at("lines").size(), 5U) << all;
    const json& lines = all.at("lines");
    EXPECT_EQ(lines[0].at("task"), "T1");
    EXPECT_EQ(lines[0].at("message"), " Recebido A.TXT");
    EXPECT_TRUE(lines[1].at("error").get<bool>()) << "error lines are marked";
    EXPECT_FALSE(lines[0].at("error").get<bool>());
    EXPECT_TRUE(lines[2].value("continuation", false));
    EXPECT_TRUE(lines[4].at("progress").get<bool>());
    EXPECT_EQ(lines[4].at("message"), " 50%") << "without the marker";

    // The last two, then the page before them, then what came after the first.
    const json last = body_of(client.get("/api/events?kind=TrEntrad&limit=2"));
    ASSERT_EQ(last.at("lines").size(), 2U);
    EXPECT_TRUE(last.at("more_before").get<bool>());
    EXPECT_EQ(last.at("lines")[0].at("id"), lines[3].at("id"));
    const std::string before = last.at("lines")[0].at("id");
    const json earlier = body_of(client.get("/api/events?kind=TrEntrad&before=" + before));
    ASSERT_EQ(earlier.at("lines").size(), 3U);
    EXPECT_FALSE(earlier.at("more_before").get<bool>());
    const std::string first = lines[0].at("id");
    const json after = body_of(client.get("/api/events?kind=TrEntrad&after=" + first));
    ASSERT_EQ(after.at("lines").size(), 4U);
    EXPECT_EQ(after.at("lines")[0].at("id"), lines[1].at("id"));

    const json t1 = body_of(client.get("/api/events?kind=TrEntrad&task=T1"));
    ASSERT_EQ(t1.at("lines").size(), 2U) << t1;
    for (const json& line : t1.at("lines")) {
        EXPECT_EQ(line.at("task"), "T1");
    }

    // A restart of the session: an old cursor gets the new run whole, said so.
    root.restart("TrEntrad");
    root.publish("TrEntrad", {event_line("T9", "Nova ativação")});
    const json restarted = body_of(client.get("/api/events?kind=TrEntrad&after=" + first));
    EXPECT_TRUE(restarted.value("restarted", false)) << restarted;
    ASSERT_EQ(restarted.at("lines").size(), 1U);
    EXPECT_EQ(restarted.at("lines")[0].at("task"), "T9");
}

bool has_line(const std::string& text, const std::string& message) {
    return text.find("event: line") != std::string::npos && text.find(message) != std::string::npos;
}

TEST(WebConsole, StreamDeliversNewLinesRestartsAndResumes) {
    OneAgent one;
    StatusRoot& root = one.root;
    root.alive();
    root.publish("TrEntrad", {event_line("T1", "Antes da conexão")});
    HttpClient client(one.web.base());
    ASSERT_EQ(client.logon(kViewer, kViewerPassword).status, 200);

    // A line published while the stream is open arrives on it, and only new lines do.
    bool published = false;
    const std::string seen = client.stream(
        "/api/stream?kind=TrEntrad", {},
        [](const std::string& text) { return has_line(text, "Durante a conexão"); },
        [&](const std::string& text) {
            if (!published && text.find("event: status") != std::string::npos) {
                root.publish("TrEntrad", {event_line("T1", "Durante a conexão")});
                published = true;
            }
        });
    ASSERT_TRUE(has_line(seen, "Durante a conexão")) << seen;
    EXPECT_EQ(seen.find("Antes da conexão"), std::string::npos) << "old lines come from /events";
    const auto id_at = seen.find("id: ");
    ASSERT_NE(id_at, std::string::npos);
    const std::string first_id = seen.substr(id_at + 4, seen.find('\n', id_at) - id_at - 4);

    // Lines published while the client was away come at once after Last-Event-ID.
    root.publish("TrEntrad", {event_line("T1", "Enquanto ausente")});
    const std::string resumed =
        client.stream("/api/stream?kind=TrEntrad", {"Last-Event-ID: " + first_id},
                      [](const std::string& text) { return has_line(text, "Enquanto ausente"); });
    EXPECT_TRUE(has_line(resumed, "Enquanto ausente")) << resumed;
    EXPECT_EQ(resumed.find("Durante a conexão"), std::string::npos) << resumed;

    // The agent restarting the session is said, and its new lines follow.
    bool restarted = false;
    const std::string after_restart = client.stream(
        "/api/stream?kind=TrEntrad", {},
        [](const std::string& text) { return has_line(text, "Depois do reinício"); },
        [&](const std::string& text) {
            if (!restarted && text.find("event: status") != std::string::npos) {
                root.restart("TrEntrad");
                root.publish("TrEntrad", {event_line("T2", "Depois do reinício")});
                restarted = true;
            }
        });
    EXPECT_NE(after_restart.find("event: restart"), std::string::npos) << after_restart;
    EXPECT_TRUE(has_line(after_restart, "Depois do reinício")) << after_restart;

    // Without a session the stream is refused with an answer the page can read.
    HttpClient anonymous(one.web.base());
    EXPECT_EQ(anonymous.get("/api/stream").status, 401);
}

TEST(WebConsole, RefusedServiceActionSaysWhyAndStopTakesTheMonitorFirst) {
    OneAgent one;
    ScriptedSystemctl& systemctl = one.web.systemctl();
    systemctl.set_state("Qorvex_Srvc.service", "inactive");
    systemctl.set_state("Qorvex_Monitor.service", "inactive");
    systemctl.on_request("start", "Qorvex_Srvc.service", 4,
                         "Failed to start Qorvex_Srvc.service: Access denied", "");
    systemctl.on_request("start", "Qorvex_Monitor.service", 0, "", "active");
    one.root.dead();
    HttpClient client(one.web.base());
    ASSERT_EQ(client.logon(kOperator, kOperatorPassword).status, 200);
    const HttpAnswer refused = client.act("/api/service", "action=start");
    ASSERT_EQ(refused.status, 200) << refused.body;
    const json outcome = body_of(refused);
    EXPECT_FALSE(outcome.at("ok").get<bool>());
    const std::string message = outcome.at("message");
    EXPECT_TRUE(message.starts_with("Não conseguiu ativar Qorvex_Srvc. ")) << message;
    EXPECT_NE(message.find("Access denied"), std::string::npos) << "the reason: " << message;

    systemctl.set_state("Qorvex_Srvc.service", "active");
    systemctl.set_state("Qorvex_Monitor.service", "active");
    systemctl.on_request("stop", "Qorvex_Monitor.service", 0, "", "inactive");
    systemctl.on_request("stop", "Qorvex_Srvc.service", 0, "", "inactive");
    one.root.alive();
    // A yes to the question for an agent run as an application is no yes to stopping services.
    const HttpAnswer stale =
        client.act("/api/service", "action=stop&confirm=yes&question=" +
                                       form_value("Confirma encerramento do tratador?"));
    EXPECT_EQ(stale.status, 409) << stale.body;
    EXPECT_EQ(body_of(stale).at("question"), "Confirma desativação do serviço?");
    const std::size_t before_stop = systemctl.requests().size();
    const HttpAnswer stopped =
        client.act("/api/service", "action=stop&confirm=yes&question=" +
                                       form_value("Confirma desativação do serviço?"));
    ASSERT_EQ(stopped.status, 200) << stopped.body;
    EXPECT_TRUE(body_of(stopped).at("ok").get<bool>()) << stopped.body;
    std::vector<std::string> requests = systemctl.requests();
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before_stop));
    ASSERT_EQ(requests.size(), 2U) << "the stale confirmation stopped nothing";
    const auto monitor = std::find_if(requests.begin(), requests.end(), [](const std::string& r) {
        return r.starts_with("stop") && r.find("Qorvex_Monitor") != std::string::npos;
    });
    const auto agent = std::find_if(requests.begin(), requests.end(), [](const std::string& r) {
        return r.starts_with("stop") && r.find("Qorvex_Srvc") != std::string::npos;
    });
    ASSERT_NE(monitor, requests.end());
    ASSERT_NE(agent, requests.end());
    EXPECT_LT(monitor, agent) << "the monitor would start the agent again";
}

TEST(WebConsole, NoSecretOfAnyConfigurationReachesAnAnswer) {
    OneAgent one;
    const std::string data = one.web.file("data/");
    // Secrets where the agent keeps them: its general file, a task file, a progress report.
    f_GravaIni(data + "Qorvex.ini", "Quorvanel", "Senha", "SEGREDO-geral-1");
    f_GravaIni(data + "Qorvex.ini", "Email", "SenhaSmtp", "SEGREDO-smtp-2");
    fs::create_directories(data + "Qorvex.tsk");
    f_GravaIni(data + "Qorvex.tsk/TAREFA.ini", "FTP", "StringConexao",
               "ftp://loja:SEGREDO-ftp-3@10.0.0.9/");
    const std::string progress = one.root.path() + "/Progresso/Uploads";
    fs::create_directories(progress);
    write_text(progress + "/0A000009.PFT",
               "[Progresso]\nTr=Upload\nServerIP=10.0.0.9\nServerPort=7443\nContexto=CTX\n"
               "UsrLogon=loja\nSenha=SEGREDO-progresso-4\nISN=12\nArquivo=NOTA.TXT\n"
               "Tamanho=100\nTransferido=50\nOp=Transferindo\n");
    // A report planted as a link is no report of the agent's, whatever it points at.
    write_text(data + "alheio.PFT", "[Progresso]\nArquivo=SEGREDO-alheio-5\nOp=Transferindo\n");
    fs::create_symlink(data + "alheio.PFT", progress + "/0A00000A.PFT");
    one.root.alive();
    one.root.publish("TrEntrad", {event_line("T1", "Recebido NOTA.TXT")});
    HttpClient client(one.web.base());
    ASSERT_EQ(client.logon(kOperator, kOperatorPassword).status, 200);

    std::vector<std::pair<std::string, std::string>> answers;
    for (const char* path : {"/api/session", "/api/agents", "/api/events?kind=TrEntrad",
                             "/api/events?kind=TrUplEsp"}) {
        answers.emplace_back(path, client.get(path).body);
    }
    answers.emplace_back("/api/stream", client.stream("/api/stream", {}, [](const std::string& t) {
        return t.find("event: status") != std::string::npos;
    }));
    answers.emplace_back("/api/service", client.act("/api/service", "action=stop").body);
    const json agents = body_of(client.get("/api/agents"));
    ASSERT_EQ(agents.at("agents")[0].at("transfers").size(), 1U) << "the report itself is shown";
    EXPECT_EQ(agents.at("agents")[0].at("transfers")[0].at("file"), "NOTA.TXT");
    const std::string hash = read_text(one.web.accounts());
    for (const auto& [path, body] : answers) {
        EXPECT_EQ(body.find("SEGREDO"), std::string::npos) << path << ": " << body;
        EXPECT_EQ(body.find("scrypt$"), std::string::npos) << path << ": " << body;
        EXPECT_EQ(body.find(kOperatorPassword), std::string::npos) << path;
    }
}

TEST(WebConsole, TlsServesWithASecureCookieAndAPlainRemoteAddressIsRefused) {
    WebConsoleProcess web;
    const platform::CapturedRun made = platform::run_capture(
        {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", web.file("key.pem"),
         "-out", web.file("cert.pem")},
        seconds(60), 65536, true);
    ASSERT_EQ(made.status.code, 0) << made.output;
    web.start({{"cert = " + web.file("cert.pem"), "key = " + web.file("key.pem"),
                "folder = " + web.file("data")},
               {}});
    ASSERT_TRUE(web.base().starts_with("https://"));
    HttpClient client(web.base(), web.file("cert.pem"));
    const HttpAnswer logged = client.logon(kOperator, kOperatorPassword);
    ASSERT_EQ(logged.status, 200) << logged.error << logged.body;
    EXPECT_NE(logged.header("set-cookie").find("; Secure"), std::string::npos);
    EXPECT_FALSE(logged.header("strict-transport-security").empty());
    EXPECT_EQ(client.get("/api/agents").status, 200);
    std::string plain_base = web.base();
    plain_base.replace(0, 5, "http");
    HttpClient plain(plain_base);
    EXPECT_NE(plain.get("/").status, 200) << "no plain HTTP on the TLS port";

    // Off this host without TLS: refused at start, saying what to do.
    write_text(web.file("remote.conf"), "listen = 0.0.0.0:0\naccounts = " + web.accounts() + "\n");
    const platform::CapturedRun remote = platform::run_capture(
        {web.program(), "--config", web.file("remote.conf")}, seconds(30), 65536, true);
    ASSERT_TRUE(remote.finished);
    EXPECT_EQ(remote.status.code, 1);
    EXPECT_NE(remote.output.find("cert and key"), std::string::npos) << remote.output;
}

TEST(WebConsole, AnAccountsFileOthersMayWriteIsRefusedAndHoldsOnlyHashes) {
    WebConsoleProcess web;
    const std::string accounts = read_text(web.accounts());
    EXPECT_EQ(accounts.find(kOperatorPassword), std::string::npos);
    EXPECT_NE(accounts.find("ana:operator:scrypt$"), std::string::npos) << accounts;
    EXPECT_EQ(fs::status(web.accounts()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_EQ(::chmod(web.accounts().c_str(), 0666), 0);
    write_text(web.file("web.conf"), "listen = 127.0.0.1:0\naccounts = " + web.accounts() + "\n");
    const platform::CapturedRun serve = platform::run_capture(
        {web.program(), "--config", web.file("web.conf")}, seconds(30), 65536, true);
    ASSERT_TRUE(serve.finished);
    EXPECT_EQ(serve.status.code, 1);
    EXPECT_NE(serve.output.find("others may write it"), std::string::npos) << serve.output;
    const platform::CapturedRun add = platform::run_capture(
        {"/bin/sh", "-c",
         "echo senha-qualquer-1 | '" + web.program() +
             "' user add rui --role operator --accounts '" + web.accounts() + "'"},
        seconds(30), 65536, true);
    EXPECT_EQ(add.status.code, 1) << add.output;
    EXPECT_EQ(read_text(web.accounts()), accounts) << "a refused file is left as it was";
}

TEST(WebConsole, ARealAgentShowsAliveAndThenDead) {
    AgentProcess agent;
    fs::create_directories(agent.data());
    agent.start({"/EXEC"});
    ASSERT_TRUE(agent.ticking_within(seconds(20)));
    WebConsoleProcess web;
    web.start({{"folder = " + agent.data()}, {}});
    HttpClient client(web.base());
    ASSERT_EQ(client.logon(kViewer, kViewerPassword).status, 200);
    const json alive = body_of(client.get("/api/agents")).at("agents")[0];
    EXPECT_TRUE(alive.at("alive").get<bool>()) << alive;
    EXPECT_EQ(alive.at("liveness"), "Aplic.Ativ.");
    EXPECT_EQ(kind_of(alive, "TrUplGen").at("state"), "off") << "off in the agent's defaults";

    ASSERT_EQ(::kill(agent.child().pid(), SIGKILL), 0);
    ASSERT_TRUE(agent.ended_within(seconds(10)));
    // The tick the killed agent left, aged past the liveness limit instead of waiting for it.
    agent.age_last_tick(16000);
    const json dead = body_of(client.get("/api/agents")).at("agents")[0];
    EXPECT_FALSE(dead.at("alive").get<bool>());
    EXPECT_EQ(dead.at("liveness"), "...");
    // No service here: alive it runs as an application and may be stopped; dead, started.
    EXPECT_TRUE(alive.at("stop_allowed").get<bool>());
    EXPECT_FALSE(dead.at("stop_allowed").get<bool>());
    EXPECT_TRUE(dead.at("start_allowed").get<bool>());
}

history::HistoryRecord row(std::int64_t time_ms, const std::string& kind, const std::string& file,
                           int code) {
    history::HistoryRecord r;
    r.time_ms = time_ms;
    r.task = "LOJA01";
    r.kind = kind;
    r.op = kind == "TrEntrad" ? "download" : "upload";
    r.file = "/srv/troca/" + file;
    r.size = 1234;
    r.code = code;
    r.reason = code == 0 ? "" : "Falha na conexão; tente de novo";
    return r;
}

TEST(WebConsole, HistoryFiltersPagesAndExportsCsv) {
    OneAgent one;
    HttpClient client(one.web.base());
    ASSERT_EQ(client.logon(kViewer, kViewerPassword).status, 200);
    const json none = body_of(client.get("/api/history"));
    EXPECT_EQ(none.at("total"), 0) << "no history kept yet is no error: " << none;

    history::HistoryWriter writer;
    ASSERT_TRUE(writer.open(history::history_path(one.web.file("data/")))) << writer.error();
    const std::int64_t day = 86400000;
    const std::int64_t base = 1767600000000; // 2026-01-05
    ASSERT_TRUE(writer.add(row(base, "TrEntrad", "NOTA1.TXT", 0)));
    ASSERT_TRUE(writer.add(row(base + day, "TrUplEsp", "=HYPERLINK(1).csv", 0)));
    ASSERT_TRUE(writer.add(row(base + 2 * day, "TrUplEsp", "NOTA2.TXT", 12)));
    writer.close();

    struct Case {
        std::string query;
        int total;
        const char* newest; // the first row's name
    };
    const Case cases[] = {
        {"", 3, "NOTA2.TXT"},
        {"?errors=1", 1, "NOTA2.TXT"},
        {"?kind=TrEntrad", 1, "NOTA1.TXT"},
        {"?file=*.TXT", 2, "NOTA2.TXT"},
        {"?until=" + std::to_string(base + day), 1, "NOTA1.TXT"},
        {"?since=" + std::to_string(base + day) + "&kind=TrUplEsp&errors=0", 2, "NOTA2.TXT"},
        {"?task=OUTRA", 0, ""},
    };
    for (const Case& c : cases) {
        const json page = body_of(client.get("/api/history" + c.query));
        ASSERT_TRUE(page.contains("total")) << c.query << ": " << page;
        EXPECT_EQ(page.at("total"), c.total) << c.query;
        if (c.total > 0) {
            EXPECT_EQ(page.at("rows")[0].at("name"), c.newest) << c.query;
        }
    }
    const json second = body_of(client.get("/api/history?limit=1&offset=1"));
    ASSERT_EQ(second.at("rows").size(), 1U);
    EXPECT_EQ(second.at("rows")[0].at("name"), "=HYPERLINK(1).csv");
    for (const char* bad : {"?since=ontem-ou-nao", "?limit=0", "?limit=100000", "?errors=2"}) {
        const HttpAnswer answer = client.get(std::string("/api/history") + bad);
        EXPECT_EQ(answer.status, 400) << bad;
        EXPECT_TRUE(body_of(answer).contains("erro")) << bad;
    }

    const HttpAnswer csv = client.get("/api/history.csv?kind=TrUplEsp");
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_TRUE(csv.header("content-type").starts_with("text/csv"));
    EXPECT_NE(csv.header("content-disposition").find("historico.csv"), std::string::npos);
    EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 3) << csv.body;
    EXPECT_TRUE(csv.body.starts_with("id;horario;tarefa;tipo;")) << csv.body;
    // A name a spreadsheet would run is shown as text; a reason with ";" stays one field.
    EXPECT_NE(csv.body.find(";'=HYPERLINK(1).csv;"), std::string::npos) << csv.body;
    EXPECT_NE(csv.body.find(";\"Falha na conexão; tente de novo\";"), std::string::npos)
        << csv.body;
}

TEST(WebConsole, RequestsBeyondTheBoundsAreRefusedAndTheConsoleGoesOn) {
    OneAgent one({"max-streams = 1"});
    HttpClient client(one.web.base());
    const HttpAnswer logged = client.logon(kViewer, kViewerPassword);
    ASSERT_EQ(logged.status, 200);
    const std::string cookie =
        logged.header("set-cookie").substr(0, logged.header("set-cookie").find(';'));

    EXPECT_EQ(client.post("/api/logon", std::string(9000, 'a')).status, 413);
    EXPECT_EQ(client.get("/api/agents", {"X-Enchimento: " + std::string(20000, 'b')}).status, 413);

    // One stream held open on a socket of the test's own takes the only place.
    asio::io_context io;
    asio::ip::tcp::socket held(io);
    const auto port = static_cast<unsigned short>(
        std::stoi(one.web.base().substr(one.web.base().rfind(':') + 1)));
    held.connect({asio::ip::make_address("127.0.0.1"), port});
    const std::string request =
        "GET /api/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\n\r\n";
    asio::write(held, asio::buffer(request));
    std::string got;
    while (got.find("retry:") == std::string::npos) {
        char buffer[4096];
        asio::error_code ec;
        const std::size_t n = held.read_some(asio::buffer(buffer), ec);
        ASSERT_FALSE(ec) << ec.message() << ": " << got;
        got.append(buffer, n);
    }
    ASSERT_TRUE(got.starts_with("HTTP/1.1 200")) << got;
    const HttpAnswer second = client.get("/api/stream");
    EXPECT_EQ(second.status, 503) << second.body;
    EXPECT_TRUE(body_of(second).contains("erro"));
    // What is not a stream is still answered, and the place frees when the client leaves.
    EXPECT_EQ(client.get("/api/agents").status, 200);
    held.close();
    std::string freed;
    EXPECT_TRUE(eventually(
        [&] {
            freed = client.stream(
                "/api/stream", {},
                [](const std::string& text) {
                    return text.find("event: status") != std::string::npos;
                },
                {}, 5);
            return freed.find("event: status") != std::string::npos;
        },
        seconds(20)))
        << freed;
}

} // namespace
} // namespace qorvex::test
