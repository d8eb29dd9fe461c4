/*
 * Sends SIGTERM to servers of its own in the middle of an upload and checks what the peers see and
 * how the process ends. Raw clients write the HTTP by hand, so a request can stop at a chosen
 * byte; the library's control serves where a result code or a listing matters. The signal has to
 * arrive while an upload is under way, and the raw-client tests go on only after the log says
 * draining.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <system_error>

#include <gtest/gtest.h>

#include "quorvanel/digest.h"
#include "quorvanel/json_reader.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "shared/ini.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;
using std::chrono::seconds;

std::string logon_request() {
    return post("/v1/session", R"({"context":"ACME","user":"ana","password":"senha-ana"})");
}

// Builds the head alone: Content-Length and the hash cover the whole body, so a caller can send
// this with a first part and leave the server waiting for the rest.
std::string upload_head(const std::string& token, const std::string& name,
                        const std::string& body) {
    quorvanel::UploadMeta m;
    m.name = name;
    m.destination = "BETA";
    m.size = m.plain_size = static_cast<std::int64_t>(body.size());
    m.sha256 = quorvanel::sha256_hex(body);
    return "POST /v1/files HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nQuorvanel-Meta: " + quorvanel::base64_encode(quorvanel::to_json(m).dump()) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
}

// SIGTERM while an upload is half sent: the upload completes and is kept, nothing new starts,
// and the service ends by itself once the last transfer is over.
TEST(Drain, FinishesTheRunningUploadRefusesNewWorkAndEnds) {
    TempDir dir;
    auto server = own_server(dir.path(), {"--drain-seconds", "60"});
    ASSERT_TRUE(server->start());
    const int port = server->port();

    RawClient uploader(port);
    auto logon = uploader.exchange(logon_request());
    ASSERT_EQ(logon.first, rc::ok);
    const std::string token = quorvanel::parse_json(logon.second)["token"];
    // Larger than what arrives with the head, so a worker is reading it when the signal comes.
    const std::string body = random_content(512 * 1024, 7);
    // Sends 102400 of the 524288 body bytes; the other 421888 follow after the signal, so the
    // upload cannot end before it.
    uploader.send(upload_head(token, "DRENO.BIN", body) + body.substr(0, 100 * 1024));

    RawClient idle(port);
    RawClient half_way(port);
    // The blank line that ends a head is held back, so this request becomes complete only when
    // rest is sent during the drain.
    half_way.send("POST /v1/session HTTP/1.1\r\nHost: x\r\n");

    ASSERT_EQ(::kill(server->pid(), SIGTERM), 0);
    // kill returns before the server has acted on the signal; without this wait the next checks
    // could meet a server that still takes work.
    ASSERT_TRUE(eventually([&] { return server->log().find("draining") != std::string::npos; },
                           seconds(10)));
    EXPECT_THROW(RawClient{port}, std::system_error) << "no new connection is taken";
    const std::string rest = "Content-Length: 2\r\n\r\n{}";
    EXPECT_EQ(half_way.exchange(rest).first, rc::too_many_connections)
        << "a request on an open connection is refused with the busy answer";

    auto stored = uploader.exchange(body.substr(100 * 1024));
    EXPECT_EQ(stored.first, rc::ok) << stored.second;

    int status = -1;
    // 15 seconds is well under the 60 of the drain limit, so a pass means the end of the upload
    // let the server go.
    EXPECT_TRUE(server->ended_within(seconds(15), status)) << server->log();
    EXPECT_EQ(status, 0);

    ASSERT_TRUE(server->start());
    quorvanel::TCustomQuorvanelApi beta;
    beta.ArqConfigPadrao = client_config(dir.path(), "BETA", server->port(), shared().cert);
    beta.NomeModulo = "tests";
    ASSERT_EQ(beta.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok);
    beta.IdConsulta = 0;
    ASSERT_EQ(beta.f_ConsultaArquivos("BETA", "", "*.*", 0, 2, 6, 0, 0, false, 0, false, 0, "", 0,
                                      0, 6, false, 0, false, 0, 0),
              rc::ok);
    EXPECT_EQ(beta.NomeArquivo, "DRENO.BIN");
    EXPECT_EQ(beta.TamanhoTotal, static_cast<std::int64_t>(body.size()));
}

// A drain that runs out of time cuts what still runs so that the peer knows at once: the
// control's upload fails as a broken connection (a code the sessions try again), not left
// sending into a zero window until the kernel drops the orphaned connection minutes later.
TEST(Drain, AControlCutAtTheLimitFailsAtOnceWithACodeToRetry) {
    TempDir dir;
    auto server = own_server(dir.path(), {"--drain-seconds", "1"});
    ASSERT_TRUE(server->start());
    const std::string big = dir.file("GRANDE.BIN");
    write_file(big, "");
    // Grows the empty file to 8 GiB without writing its bytes, too much to be sent before the
    // one-second limit.
    std::filesystem::resize_file(big, 8LL << 30);
    quorvanel::TCustomQuorvanelApi ana;
    ana.ArqConfigPadrao = client_config(dir.path(), "ana", server->port(), shared().cert);
    f_GravaIni(ana.ArqConfigPadrao, "Conexao", "TempoInatividade", "600");
    ana.NomeModulo = "tests";
    ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
    std::atomic<bool> signalled{false};
    ana.OnProgressMessage = [&](quorvanel::TQuorvanelAPIX&, const std::string&) {
        // exchange gives back the old value, so only the first progress message signals; a second
        // SIGTERM would end the server at once and the limit would go untested.
        if (!signalled.exchange(true)) {
            ::kill(server->pid(), SIGTERM);
        }
    };

    // Runs beside the test so that the wait has a bound. The future is declared after ana and big,
    // so its destructor, which waits for the task, runs before they go.
    auto sending = std::async(std::launch::async, [&] {
        return ana.f_AdicionaArquivo(big, "", "", "BETA", 0, "", "", false, false, 0, 0);
    });
    ASSERT_EQ(sending.wait_for(seconds(30)), std::future_status::ready)
        << "the control is left sending into a connection nobody reads";
    EXPECT_EQ(sending.get(), rc::network_dropped);
    int status = -1;
    EXPECT_TRUE(server->ended_within(seconds(5), status)) << server->log();
}

// A second signal does not wait for the transfers.
TEST(Drain, ASecondSignalEndsAtOnce) {
    TempDir dir;
    auto server = own_server(dir.path(), {"--drain-seconds", "60"});
    ASSERT_TRUE(server->start());
    RawClient uploader(server->port());
    auto logon = uploader.exchange(logon_request());
    ASSERT_EQ(logon.first, rc::ok);
    const std::string token = quorvanel::parse_json(logon.second)["token"];
    const std::string body = random_content(512 * 1024, 8);
    uploader.send(upload_head(token, "CORTADO.BIN", body) + body.substr(0, 100 * 1024));

    ASSERT_EQ(::kill(server->pid(), SIGTERM), 0);
    ASSERT_TRUE(eventually([&] { return server->log().find("draining") != std::string::npos; },
                           seconds(10)));
    int status = -1;
    // Must still be running after one second: this shows that the ending below comes from the
    // second signal, as the limit is 60 seconds.
    EXPECT_FALSE(server->ended_within(seconds(1), status)) << "the upload is waited for";
    ASSERT_EQ(::kill(server->pid(), SIGTERM), 0);
    EXPECT_TRUE(server->ended_within(seconds(10), status)) << server->log();
}

} // namespace
} // namespace qorvex::test
