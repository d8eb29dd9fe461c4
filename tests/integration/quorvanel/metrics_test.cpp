// The metrics address: the figures of what moved, in a text promtool accepts, and nothing but
// 400 or 404 for what is not a scrape.
#include <asio.hpp>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "metrics_scrape.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server_fixture.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;

// promtool's verdict on the text: its exit status, with what it said.
int promtool_check(const fs::path& folder, const std::string& text, std::string& said) {
    const fs::path in = folder / "scrape.prom";
    const fs::path out = folder / "promtool.out";
    write_file(in.string(), text);
    const std::string command =
        "promtool check metrics < '" + in.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    said = read_file(out.string());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct MetricsServer {
    TempDir dir;
    int metrics_port = free_port();
    std::unique_ptr<ServerProcess> server =
        own_server(dir.path(), {"--metrics", "127.0.0.1:" + std::to_string(metrics_port)});

    std::string config(const std::string& user) {
        return client_config(dir.path(), user, server->port(), shared().cert);
    }
};

TEST(Metrics, TheScrapedFiguresMatchWhatMovedAndPromtoolAcceptsThem) {
    MetricsServer m;
    ASSERT_TRUE(m.server->start());
    const std::string content = random_content(300000, 3);
    write_file(m.dir.file("pedido.bin"), content);

    quorvanel::TCustomQuorvanelApi intruder;
    intruder.ArqConfigPadrao = m.config("ANA");
    intruder.NomeModulo = "tests";
    EXPECT_EQ(intruder.f_AbreSessao("ACME", "ana", "errada"), rc::access_denied);

    quorvanel::TCustomQuorvanelApi ana;
    ana.ArqConfigPadrao = m.config("ANA");
    ana.NomeModulo = "tests";
    ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
    ASSERT_EQ(ana.f_AdicionaArquivo(m.dir.file("pedido.bin"), "d", "", "beta", 0, "", "", false,
                                    false, 0, 0),
              rc::ok)
        << ana.UltimaMsgErroTransacao;
    const std::int64_t isn = ana.IsnArquivo;
    const int refused = ana.f_AdicionaArquivo(m.dir.file("pedido.bin"), "d", "", "ninguem", 0, "",
                                              "", false, false, 0, 0);
    ASSERT_NE(refused, rc::ok);

    quorvanel::TCustomQuorvanelApi beta;
    beta.ArqConfigPadrao = m.config("BETA");
    beta.NomeModulo = "tests";
    ASSERT_EQ(beta.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok);
    fs::create_directories(m.dir.path() / "in");
    ASSERT_EQ(beta.f_ObtemArquivo(isn, m.dir.file("in")), rc::ok) << beta.UltimaMsgErroTransacao;

    const std::string text = scrape(m.metrics_port);
    auto s = samples(text);
    EXPECT_EQ(s["quorvaneld_logons_total{result=\"accepted\"}"], 2) << text;
    EXPECT_EQ(s["quorvaneld_logons_total{result=\"refused\"}"], 1);
    EXPECT_EQ(s["quorvaneld_requests_total{operation=\"logon\",code=\"" +
                std::to_string(rc::access_denied) + "\"}"],
              1);
    EXPECT_EQ(s["quorvaneld_requests_total{operation=\"upload\",code=\"0\"}"], 1);
    EXPECT_EQ(s["quorvaneld_requests_total{operation=\"upload\",code=\"" + std::to_string(refused) +
                "\"}"],
              1);
    EXPECT_EQ(s["quorvaneld_requests_total{operation=\"download\",code=\"0\"}"], 1);
    EXPECT_EQ(s["quorvaneld_request_duration_seconds_count{operation=\"download\"}"], 1);
    EXPECT_EQ(s["quorvaneld_request_duration_seconds_bucket{operation=\"upload\",le=\"+Inf\"}"], 2);
    // The upload's body is the content (the refused one may have been cut before its body);
    // the download's answer is the content and a head.
    const double in = s["quorvaneld_received_bytes_total{operation=\"upload\"}"];
    EXPECT_GE(in, 300000);
    EXPECT_LE(in, 2 * 300000 + 8192);
    const double out = s["quorvaneld_sent_bytes_total{operation=\"download\"}"];
    EXPECT_GE(out, 300000);
    EXPECT_LE(out, 300000 + 8192);
    EXPECT_EQ(s["quorvaneld_store_duration_seconds_count{step=\"commit\"}"], 1);
    EXPECT_GE(s["quorvaneld_store_duration_seconds_count{step=\"open\"}"], 1);
    EXPECT_EQ(s["quorvaneld_store_errors_total{step=\"commit\"}"], 0);
    EXPECT_GT(s["quorvaneld_database_duration_seconds_count"], 0);
    EXPECT_EQ(s["quorvaneld_database_errors_total"], 0);
    EXPECT_EQ(s["quorvaneld_draining"], 0);
    EXPECT_EQ(s["quorvaneld_ready"], 1);
    EXPECT_GE(s["quorvaneld_connections"], 1) << "beta's connection is still open";

    std::string said;
    EXPECT_EQ(promtool_check(m.dir.path(), text, said), 0) << said << text;

    // The figures are on their own port only; a head the API cannot read is counted too.
    RawClient api(m.server->port());
    api.exchange("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(api.last_answer().find("quorvaneld_requests_total"), std::string::npos);
    RawClient garbage(m.server->port());
    EXPECT_EQ(garbage.exchange("GET /x HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n").first,
              rc::bad_data);
    EXPECT_EQ(
        samples(scrape(m.metrics_port))["quorvaneld_requests_total{operation=\"other\",code=\"" +
                                        std::to_string(rc::bad_data) + "\"}"],
        1);
}

TEST(Metrics, WhatIsNotAScrapeGetsOnly400Or404AndTheNextScrapeIsServed) {
    MetricsServer m;
    ASSERT_TRUE(m.server->start());
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {"POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 404},
        {"GET /v1/session HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"GET /metrics/../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"GET /health HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {"GET /metrics HTTP/1.1\nHost: x\n\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: x\r\n folded\r\n\r\n", 400},
        {"GET /metrics HTTP/9.9\r\n\r\n", 400},
        {"GET http://x/metrics HTTP/1.1\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 400},
        {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(64, '\0') +
             "\r\n\r\n",
         400},
        {std::string("GET /met\0rics HTTP/1.1\r\n\r\n", 26), 400},
        {"\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        const std::string answer = plain_exchange(m.metrics_port, c.request);
        EXPECT_EQ(status_of(answer), c.status) << c.request.substr(0, 60) << "\n" << answer;
        EXPECT_EQ(answer.find("quorvaneld_"), std::string::npos);
    }
    EXPECT_EQ(status_of(plain_exchange(m.metrics_port, "GET /metr")), 400) << "ended half way";
    const auto s = samples(scrape(m.metrics_port));
    EXPECT_EQ(s.at("quorvaneld_draining"), 0);
}

} // namespace
} // namespace qorvex::test
