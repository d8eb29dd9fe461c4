/*
 * Runs real server processes on loopback and checks that hostile text, failed writes, account
 * changes, weak cipher suites and parallel password guesses leave them in the expected state. The
 * log, TLS and guessing tests use the common server from shared(), while the tests that block
 * writes or change accounts start own_server on a TempDir, so their effects stay out of the other
 * tests. Client sends single requests and yields a result code with the reply, whereas
 * TCustomQuorvanelApi goes through the control's methods and leaves results such as IsnArquivo in
 * its members. Some tests also reach around the protocol, through the server's pid, log file,
 * store or admin command.
 */
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <thread>

#include <gtest/gtest.h>

#include "api_client.h"
#include "quorvanel/client_config.h"
#include "quorvanel/http_client.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "server/admin.h"
#include "server_fixture.h"
#include "support/postgres_store.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::Json;
using quorvanel::TCustomQuorvanelApi;

std::vector<std::string> lines_of(const std::string& path) {
    std::istringstream in(read_file(path));
    std::vector<std::string> out;
    // getline splits at the newline only, so a carriage return stays in the line, where the log
    // test can look for it.
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

TEST(QuorvanelServerLog, ClientTextCannotStartALineOfItsOwn) {
    const std::string forged = "2001-01-01T00:00:00Z quorvaneld: logon ANA@ACME";
    Client client(shared().server->port());
    // The path decodes to "x", CR, LF and then text shaped like a log entry. This client has not
    // logged on, so the refusal is expected; what matters is how the request appears in the log.
    EXPECT_EQ(client
                  .call("GET", "/v1/x%0d%0a" + std::string("2001-01-01T00:00:00Z%20quorvaneld:"
                                                           "%20logon%20ANA@ACME"))
                  .first,
              rc::not_logged_on);
    EXPECT_EQ(client.logon("ana\r\n" + forged, "x"), rc::access_denied);
    // U+202E reverses the display order of the text after it, so it could disguise a log line
    // without any line break.
    EXPECT_EQ(client.logon("ana\u202E", "x"), rc::access_denied);

    // Without this flag the test would also pass if the server logged nothing of the client's
    // text.
    bool escaped = false;
    for (const auto& line : lines_of((shared().work / "data" / "server.log").string())) {
        // rfind with position 0 matches at the start of the line only, so the forged date may
        // appear further along, inside an entry of the server's own.
        EXPECT_NE(line.rfind("2001-01-01", 0), 0u) << "forged line: " << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find("\u202E"), std::string::npos) << line;
        // The doubled backslashes look for the literal characters \x0d\x0a, the visible form of
        // the CR and LF that were sent.
        escaped = escaped || line.find("\\x0d\\x0a2001-01-01") != std::string::npos;
    }
    EXPECT_TRUE(escaped) << "the client's text is still there to read, escaped";
}

// The content is derived from the name, so each file differs. On success the caller reads the new
// file's number from api.IsnArquivo, which must happen before the next upload through the same
// api.
int upload(TCustomQuorvanelApi& api, const TempDir& dir, const std::string& name,
           bool confirm = false) {
    write_file(dir.file(name), "conteudo de " + name);
    return api.f_AdicionaArquivo(dir.file(name), "", "", "BETA", 0, "", "", false, confirm, 0, 0);
}

// Every write past the first byte of any file fails with EFBIG, as on a full file system; the
// service's reads go on working.
void limit_file_size(pid_t pid, rlim_t bytes) {
    // The soft limit only: raising it again needs no privilege.
    rlimit limit{};
    // Reading the current limits first keeps the hard limit as it is. A failed ASSERT leaves only
    // this helper, so the test that called it goes on.
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &limit), 0) << "prlimit: " << errno;
    limit.rlim_cur = bytes;
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0) << "prlimit: " << errno;
}

TEST(QuorvanelStore, AWriteTheStoreCannotTakeIsRefusedAndChangesNothing) {
    // Ignored signals stay ignored in the server we start: a write past the limit then fails
    // instead of killing it.
    std::signal(SIGXFSZ, SIG_IGN);
    TempDir dir;
    auto owned = own_server(dir.path());
    ASSERT_TRUE(owned->start());
    ServerProcess& server = *owned;
    TCustomQuorvanelApi ana;
    ana.ArqConfigPadrao = client_config(dir.path(), "ana", server.port(), shared().cert);
    ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
    ASSERT_EQ(upload(ana, dir, "confirmar.txt", true), rc::ok);
    std::int64_t confirm = ana.IsnArquivo;
    ASSERT_EQ(upload(ana, dir, "remover.txt"), rc::ok);
    std::int64_t remove = ana.IsnArquivo;
    Client beta(server.port(), dir.path());
    ASSERT_EQ(beta.logon("beta", "senha-beta"), rc::ok);
    auto content_bytes = [&] {
        std::uintmax_t total = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "data" / "content")) {
            total += e.is_regular_file() ? e.file_size() : 0;
        }
        return total;
    };
    // Taken after both uploads and before writes are blocked, so content left by any refused
    // request below would show as a difference.
    const auto content_before = content_bytes();

    // A database server writes its own files: it is made to refuse the changes instead.
    const std::string database = store_database(dir.path() / "data");
    // With a limit of 0 the server can write to no regular file, which includes a SQLite store.
    // Sockets are not subject to this limit, so it can still answer with an error code.
    limit_file_size(server.pid(), 0);
    if (!database.empty()) {
        set_store_writable(database, false);
    }
    const std::string mark = "/v1/files/" + std::to_string(confirm) + "/received";
    // This file was uploaded with confirm set, so marking it must also store a receipt; the next
    // one was not, so its mark changes only the database.
    EXPECT_EQ(beta.call("POST", mark).first, rc::server_write) << "the receipt's content";
    EXPECT_EQ(beta.call("POST", "/v1/files/" + std::to_string(remove) + "/received").first,
              rc::server_write)
        << "the mark's row";
    EXPECT_EQ(beta.call("DELETE", "/v1/files/" + std::to_string(remove)).first, rc::server_write);
    EXPECT_EQ(upload(ana, dir, "novo.txt"), rc::server_write);
    limit_file_size(server.pid(), RLIM_INFINITY);
    if (!database.empty()) {
        set_store_writable(database, true);
    }

    EXPECT_EQ(content_bytes(), content_before) << "no content left behind";
    Json filter{{"filter", {{"status_logon", 2}}}};
    auto [code, page] = beta.call("POST", "/v1/files/query", filter.dump());
    ASSERT_EQ(code, rc::ok);
    // The two are confirmar.txt and remover.txt: the refused DELETE took nothing away and the
    // refused novo.txt was not added.
    ASSERT_EQ(page["files"].size(), 2u) << "neither marked nor removed: " << page.dump();
    ana.IdConsulta = 0;
    EXPECT_EQ(ana.f_ConsultaArquivos("", "", "*.*", 0, 0, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                     false, 0, false, 0, 0),
              rc::no_data)
        << "no receipt went out for a mark that was not written";

    // Written now, the mark brings its receipt.
    EXPECT_EQ(beta.call("POST", mark).first, rc::ok);
    ana.IdConsulta = 0;
    ASSERT_EQ(ana.f_ConsultaArquivos("", "", "*.*", 0, 0, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                     false, 0, false, 0, 0),
              rc::ok);
    EXPECT_EQ(ana.NomeArquivo, "confirmar.txt.rec");
}

// Acts on the store that the running server has open, so the server must notice the change without
// a restart.
int admin(const TempDir& dir, std::vector<std::string> args, const std::string& input = {}) {
    return admin_on(dir.path() / "data", std::move(args), input);
}

TEST(QuorvanelAccounts, ANewPasswordADisabledOrRemovedUserEndsTheOpenSessions) {
    TempDir dir;
    auto server = own_server(dir.path());
    ASSERT_TRUE(server->start());
    struct Case {
        std::string user;
        std::vector<std::string> command;
        std::unique_ptr<Client> client;
    } cases[] = {
        {"ana", {"password", "ACME", "ana"}, nullptr},
        {"beta", {"user-disable", "ACME", "beta"}, nullptr},
        {"carla", {"user-remove", "ACME", "carla"}, nullptr},
    };
    // All three sessions are opened and used once before the first command, so a later
    // not_logged_on can only come from a session that had worked.
    for (auto& c : cases) {
        c.client = std::make_unique<Client>(server->port(), dir.path());
        ASSERT_EQ(c.client->logon(c.user, "senha-" + c.user), rc::ok);
        ASSERT_EQ(c.client->call("GET", "/v1/templates").first, rc::ok);
    }
    Client zeca(server->port(), dir.path());
    ASSERT_EQ(zeca.logon("zeca", "senha-zeca", "OUTRO"), rc::ok);

    for (auto& c : cases) {
        ASSERT_EQ(admin(dir, c.command, "senha-nova\n"), 0) << c.command[0];
        EXPECT_EQ(c.client->call("GET", "/v1/templates").first, rc::not_logged_on) << c.user;
        EXPECT_EQ(c.client->call("GET", "/v1/templates").first, rc::not_logged_on)
            << c.user << ": and stays ended";
        EXPECT_EQ(c.client->logon(c.user, "senha-" + c.user), rc::access_denied)
            << c.user << ": the old password is not remembered as good";
    }
    EXPECT_EQ(zeca.call("GET", "/v1/templates").first, rc::ok) << "other users keep theirs";
    EXPECT_EQ(cases[0].client->logon("ana", "senha-nova"), rc::ok);
    EXPECT_EQ(cases[0].client->call("GET", "/v1/templates").first, rc::ok);
    // beta was disabled in the loop and no other command has touched the account since, so the
    // logon below shows that setting a password also enables the user.
    ASSERT_EQ(admin(dir, {"password", "ACME", "beta"}, "senha-nova\n"), 0);
    EXPECT_EQ(cases[1].client->logon("beta", "senha-nova"), rc::ok) << "enabled again";
}

// Over TLS 1.2 the service takes only suites with authenticated encryption: a client that offers
// only CBC suites gets no handshake.
TEST(QuorvanelTls, Tls12TakesOnlyAeadSuites) {
    // The accepted rows offer ECDSA suites alone, so they need a certificate with an ECDSA key.
    // Each refused row has an ECDSA suite too, so the key type is not what makes it fail.
    const struct {
        const char* suites;
        bool accepted;
    } cases[] = {
        {"ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA", false},
        {"ECDHE-ECDSA-AES256-SHA384:ECDHE-RSA-AES256-SHA384", false},
        {"ECDHE-ECDSA-AES128-SHA256:AES128-SHA:AES256-SHA", false},
        {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
        {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suites);
        asio::io_context io;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        // The cipher list below does not govern TLS 1.3 suites. Without this cap a 1.3 handshake
        // could succeed and hide the refusal.
        SSL_CTX_set_max_proto_version(tls.native_handle(), TLS1_2_VERSION);
        ASSERT_EQ(SSL_CTX_set_cipher_list(tls.native_handle(), c.suites), 1);
        // The certificate is self-signed, so it serves as its own trust root; otherwise
        // verify_peer would fail the accepted rows as well.
        tls.load_verify_file(shared().cert.cert_file);
        asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
        stream.set_verify_mode(asio::ssl::verify_peer);
        stream.lowest_layer().connect({asio::ip::make_address("127.0.0.1"),
                                       static_cast<unsigned short>(shared().server->port())});
        // A failed handshake is an expected outcome here, so it is taken as an error code, while
        // connect above throws because it must succeed.
        asio::error_code ec;
        stream.handshake(asio::ssl::stream_base::client, ec);
        EXPECT_EQ(!ec, c.accepted) << ec.message();
    }
}

TEST(QuorvanelAccounts, WrongPasswordsSentTogetherWaitAsIfSentOneByOne) {
    // Once a guess failed, six at once: one by one, the seventh guess would wait 4 s before its
    // answer. Checking seven passwords takes well under that even on a loaded machine, so only
    // the wait gets there. (Before any failure an account's logons may run side by side, as an
    // agent's slots do.)
    ASSERT_EQ(Client(shared().server->port()).logon("carla", "primeiro-palpite"),
              rc::access_denied);
    constexpr int attempts = 6;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock. An
    // element still at -1 would mean that its logon never returned.
    std::vector<int> codes(attempts, -1);
    std::vector<std::unique_ptr<Client>> guessers;
    // The clients are built before the clock starts, so their setup does not count towards the 4
    // s.
    for (int i = 0; i < attempts; ++i) {
        guessers.push_back(std::make_unique<Client>(shared().server->port()));
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < attempts; ++i) {
        // i is captured by value because the loop goes on changing it; the two vectors can be
        // captured by reference because all threads are joined before they go out of scope.
        threads.emplace_back(
            [&codes, &guessers, i] { codes[i] = guessers[i]->logon("carla", "palpite"); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(codes, std::vector<int>(attempts, rc::access_denied));
    // Read after the last join, so this is the time until the slowest of the six answers arrived.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

} // namespace
} // namespace qorvex::test
