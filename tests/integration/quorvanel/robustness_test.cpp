/*
 * Drives the service from outside with controls, raw TLS requests and kept HTTP sessions, and
 * checks what remains on disk and in the log afterwards. Tests that kill the server, damage its
 * files or count stored bytes exactly start their own through own_server; the others use the
 * shared one, so what they leave there is visible to later tests. Uploads usually go from ana to
 * beta, who then lists and receives them to prove what was really stored. The helpers build the
 * requests piece by piece, so that a test can make one piece disagree with the rest. The
 * connection tests at the end count opened connections and sockets instead of result codes.
 */
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "quorvanel/client_config.h"
#include "quorvanel/digest.h"
#include "quorvanel/http_client.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server/folder_content_store.h"
#include "server/purge.h"
#include "server/store_choice.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::TCustomQuorvanelApi;

// Codes a caller may meet when the server dies under it; all of them are retried.
const std::set<int> broken_connection = {rc::not_connected, rc::communication, rc::network_dropped,
                                         rc::no_answer};

// Adds up the sizes of the regular files whose names end in suffix. An empty suffix matches every
// file, which is how the tests ask for all stored bytes. For "ab.part" and ".part" the comparison
// starts at position 2. A folder that can't be opened counts as 0 bytes.
std::uintmax_t bytes_under(const fs::path& folder, const std::string& suffix) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        auto name = e.path().filename().string();
        if (e.is_regular_file(ec) && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            total += e.file_size(ec);
        }
    }
    return total;
}

// Kills the server once a partial file of at least `bytes` shows up under folder.
std::thread killer(ServerProcess& server, fs::path folder, std::string suffix,
                   std::atomic<bool>& done) {
    // server and done are held by reference, so the caller must join the thread before either goes
    // out of scope; folder and suffix are copies.
    return std::thread([&server, folder, suffix, &done] {
        while (!done) {
            // The threshold is 8 MiB (8388608 bytes) summed over all matching files. The file sent
            // is 48 MiB, so the kill falls well inside the transfer.
            if (bytes_under(folder, suffix) > (8u << 20)) {
                server.kill_now();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

// Setting IdConsulta to 0 starts a new query. A further f_ConsultaArquivos call without the reset
// goes on from the last row, which the chunked upload test uses to show that there is no second
// file.
int list_for(TCustomQuorvanelApi& api) {
    api.IdConsulta = 0;
    return api.f_ConsultaArquivos("", "", "*.*", 0, 2, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                  false, 0, false, 0, 0);
}

// The password follows the rule create_accounts uses, "senha-" and the user's name, so this works
// only for the accounts made there.
int logon_to(TCustomQuorvanelApi& api, const std::string& config, const std::string& user) {
    api.ArqConfigPadrao = config;
    return api.f_AbreSessao("ACME", user, "senha-" + user);
}

// The first kill hits an upload, the second a download. After each one the server is started again
// on the same data folder, and the same operation must then succeed in full.
TEST(QuorvanelRobustness, ServerKilledDuringUploadAndDownload) {
    TempDir dir;
    auto owned = own_server(dir.path());
    ASSERT_TRUE(owned->start());
    ServerProcess& server = *owned;
    auto ana_cfg = client_config(dir.path(), "ana", server.port(), shared().cert);
    auto beta_cfg = client_config(dir.path(), "beta", server.port(), shared().cert);
    std::string content = random_content(48u << 20, 9);
    write_file(dir.file("grande.bin"), content);

    {
        TCustomQuorvanelApi ana;
        ASSERT_EQ(logon_to(ana, ana_cfg, "ana"), rc::ok);
        std::atomic<bool> done{false};
        auto t = killer(server, dir.path() / "data" / "content" / "objects", ".part", done);
        int code = ana.f_AdicionaArquivo(dir.file("grande.bin"), "", "", "beta", 0, "", "", false,
                                         false, 0, 0);
        // Must come before the join: if the upload ended before 8 MiB were on disk, the killer
        // would go on polling and the join would never return.
        done = true;
        t.join();
        EXPECT_TRUE(broken_connection.count(code)) << code;
    }
    // The restart asks for the port read at the first start, so the configuration files written
    // above still point at the server.
    ASSERT_TRUE(server.start());
    if (store_is_shared()) {
        // The folder may be shared: a young temporary file could be another instance's upload
        // in progress, so it waits for the hourly upkeep's age rule.
        const fs::path objects = dir.path() / "data" / "content" / "objects";
        // Equal sums mean that each byte found belongs to a .part file, so no upload was completed
        // under its final name.
        EXPECT_EQ(bytes_under(objects, ""), bytes_under(objects, ".part")) << "no whole content";
    } else {
        // Swept at start, once the service listens: a large store must not keep it deaf.
        EXPECT_TRUE(
            eventually([&] { return bytes_under(dir.path() / "data" / "content", "") == 0u; },
                       std::chrono::seconds(20)))
            << "the half upload was swept at start";
        // The log is appended to over both starts, so rfind picks the lines of the latest one. The
        // ASSERT_NE has to come first: npos is greater than any position and would let the order
        // check pass with the line absent.
        const std::string log = server.log();
        ASSERT_NE(log.rfind("leftover content files"), std::string::npos) << log;
        EXPECT_LT(log.rfind("listening on"), log.rfind("leftover content files")) << log;
    }
    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon_to(beta, beta_cfg, "beta"), rc::ok);
    EXPECT_EQ(list_for(beta), rc::no_data) << "nothing half-visible";

    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon_to(ana, ana_cfg, "ana"), rc::ok);
    // The same file sent again must give ok and not duplicate, so the interrupted upload left no
    // record that counts as a stored file.
    ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("grande.bin"), "", "", "beta", 0, "", "", false, false,
                                    0, 0),
              rc::ok)
        << "the retry goes through";
    auto isn = ana.IsnArquivo;

    fs::create_directories(dir.path() / "in");
    {
        std::atomic<bool> done{false};
        // Here the watched folder is the receiver's, so the kill waits until more than 8 MiB of
        // the download have been written on the client's side.
        auto t = killer(server, dir.path() / "in", ".part", done);
        int code = beta.f_ObtemArquivo(isn, dir.file("in"));
        done = true;
        t.join();
        EXPECT_TRUE(broken_connection.count(code)) << code;
        EXPECT_TRUE(fs::is_empty(dir.path() / "in")) << "no partial file is left";
    }
    ASSERT_TRUE(server.start());
    TCustomQuorvanelApi again;
    ASSERT_EQ(logon_to(again, beta_cfg, "beta"), rc::ok);
    ASSERT_EQ(again.f_ObtemArquivo(isn, dir.file("in")), rc::ok);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 48 MiB strings on a mismatch.
    EXPECT_TRUE(read_file(again.CaminhoSaida) == content);
}

// The flipped byte leaves the length unchanged, so only a check of the content itself can notice
// the damage.
TEST(QuorvanelRobustness, AStoredFileDamagedOnTheServerIsRefusedByTheReceiver) {
    TempDir dir;
    auto owned = own_server(dir.path());
    ASSERT_TRUE(owned->start());
    ServerProcess& server = *owned;
    // One small file, received on the caller's thread, and one of several blocks, received beside
    // the reading.
    for (const std::size_t size : {std::size_t{5000}, (std::size_t{3} << 20) + 11}) {
        const std::string content = random_content(size, 21);
        write_file(dir.file("danificado.bin"), content);
        TCustomQuorvanelApi ana;
        ASSERT_EQ(
            logon_to(ana, client_config(dir.path(), "ana", server.port(), shared().cert), "ana"),
            rc::ok);
        ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("danificado.bin"), "", "", "beta", 0, "", "",
                                        false, false, 0, 0),
                  rc::ok);
        // The stored copy gets one byte flipped near its end, after several blocks went by.
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "data" / "content")) {
            // The stored copy is found by its size alone, 5000 bytes in the first round and
            // 3145739 in the second, so no knowledge of the server's file names is needed.
            if (e.is_regular_file() && e.file_size() == size) {
                // Opened for reading as well as writing, since opening for output alone would
                // truncate the file to nothing.
                std::fstream stored(e.path(), std::ios::in | std::ios::out | std::ios::binary);
                stored.seekp(static_cast<std::streamoff>(size - 3));
                // The XOR changes exactly one bit, so the new byte always differs from the old
                // one. With size 5000 it is the byte at offset 4997.
                stored.put(static_cast<char>(content[size - 3] ^ 0x40));
            }
        }
        // Each size gets its own folder, so the emptiness check below sees only this round's
        // download.
        const fs::path in = dir.path() / ("in" + std::to_string(size));
        fs::create_directories(in);
        TCustomQuorvanelApi beta;
        ASSERT_EQ(
            logon_to(beta, client_config(dir.path(), "beta", server.port(), shared().cert), "beta"),
            rc::ok);
        EXPECT_EQ(beta.f_ObtemArquivo(ana.IsnArquivo, in.string()), rc::corrupted) << size;
        EXPECT_TRUE(fs::is_empty(in)) << "nothing of it is left visible, " << size;
        // Throws away the damaged copy. The next round's upload then has to succeed with this
        // folder gone.
        fs::remove_all(dir.path() / "data" / "content" / "objects");
    }
}

// Each thread has its own control and session and writes only to its own element of codes and
// isns, so no lock is needed as long as the vectors keep their size.
TEST(QuorvanelRobustness, SixteenClientsUploadAtOnce) {
    TempDir dir;
    constexpr int clients = 16;
    // The -1 stays in place when a thread's logon fails and it returns early, so the check on the
    // codes fails instead of missing that client.
    std::vector<int> codes(clients, -1);
    std::vector<std::int64_t> isns(clients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        // Sizes run from 50000 bytes for client 0 to 605000 for client 15, each with its own seed,
        // so content mixed up between two uploads would show in the comparison at the end.
        write_file(dir.file("f" + std::to_string(i) + ".bin"),
                   random_content(50000 + static_cast<std::size_t>(i) * 37000,
                                  static_cast<unsigned>(100 + i)));
    }
    for (int i = 0; i < clients; ++i) {
        // i is copied because the loop goes on changing it. The rest is taken by reference and
        // outlives the threads thanks to the joins.
        threads.emplace_back([&, i] {
            TCustomQuorvanelApi api;
            std::string user = i % 2 ? "ana" : "carla";
            if (logon(api, user) != rc::ok) {
                return;
            }
            codes[static_cast<std::size_t>(i)] =
                api.f_AdicionaArquivo(dir.file("f" + std::to_string(i) + ".bin"), "", "", "beta", 0,
                                      "", "", false, false, 0, 0);
            isns[static_cast<std::size_t>(i)] = api.IsnArquivo;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // A set drops repeats, so it equals {ok} only when all sixteen codes are ok. The next line
    // uses the same idea: a number given to two files would leave fewer than sixteen.
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), std::set<int>{rc::ok});
    EXPECT_EQ(std::set<std::int64_t>(isns.begin(), isns.end()).size(), std::size_t{clients});

    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    fs::create_directories(dir.path() / "in");
    for (int i = 0; i < clients; ++i) {
        ASSERT_EQ(beta.f_ObtemArquivo(isns[static_cast<std::size_t>(i)], dir.file("in")), rc::ok);
        std::string name = "f" + std::to_string(i) + ".bin";
        EXPECT_EQ(fs::path(beta.CaminhoSaida).filename(), name);
        EXPECT_TRUE(read_file(beta.CaminhoSaida) == read_file(dir.file(name))) << name;
    }
}

// The purge runs in the test's own process, on the folder the shared server is serving at that
// moment. The server must then answer according to the changed records.
TEST(QuorvanelRobustness, AutomaticPurgeHidesFilesAndDiscardsContent) {
    TempDir dir;
    write_file(dir.file("velho.txt"), "velho");
    TCustomQuorvanelApi ana, beta;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(
        ana.f_AdicionaArquivo(dir.file("velho.txt"), "", "", "beta", 0, "", "", false, false, 0, 0),
        rc::ok);
    auto isn = ana.IsnArquivo;
    {
        // What the server's hourly task does, three days from now.
        const fs::path data = shared().work / "data";
        std::string error;
        // store_database keeps one database per data folder, so this opens the same records the
        // running server was started with.
        auto store = server::open_metadata_store(data.string(), store_database(data), 1, error);
        ASSERT_TRUE(store) << error;
        auto& meta = *store;
        server::FolderContentStore content(data / "content");
        auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
        // The time is an argument, so days pass without waiting. At now + 259200 seconds the file
        // is purged, at now + 432000 its content is discarded. The checks ask for at least 1
        // because the shared store may hold other tests' files too.
        EXPECT_GE(server::run_purge(meta, content, 2, 1, now + 3 * 86400).purged, 1);
        EXPECT_GE(server::run_purge(meta, content, 2, 1, now + 5 * 86400).discarded, 1);
    }
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    EXPECT_EQ(list_for(beta), rc::no_data);
    beta.IdConsulta = 0;
    // The record is hidden but not gone: asked for by name and with other flags than list_for
    // passes, it is still found and carries its exclusion type.
    ASSERT_EQ(beta.f_ConsultaArquivos("", "", "velho.txt", 0, 0, 6, 0, 0, false, 0, true, 2, "", 0,
                                      0, 6, false, 0, false, 0, 0),
              rc::ok);
    EXPECT_EQ(beta.TipoExclusao, 2);
    beta.ReceberArquivoEmExpurgo = true;
    fs::create_directories(dir.path() / "in");
    EXPECT_EQ(beta.f_ObtemArquivo(isn, dir.file("in")), rc::content_discarded);
}

// Builds only the head; the caller appends the body. length is therefore free to differ from what
// is really sent, as in the upload that announces 1000 bytes and sends 10.
std::string upload_head(const std::string& token, const std::string& meta, std::size_t length) {
    return "POST /v1/files HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nQuorvanel-Meta: " + meta + "\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

// size is whatever the caller claims, while the hash is taken from body. Passing a wrong size or
// another body gives metadata that disagrees with the upload in just that point.
std::string meta(const std::string& name, long long size, const std::string& body) {
    quorvanel::UploadMeta m;
    m.name = name;
    m.destination = "BETA";
    m.size = m.plain_size = size;
    m.sha256 = quorvanel::sha256_hex(body);
    auto j = quorvanel::to_json(m);
    // Written over what to_json produced, so the claimed size goes out exactly as given, even -3
    // or 1LL << 50.
    j["size"] = size;
    return quorvanel::base64_encode(j.dump());
}

// The refusals before the case table share one connection, so each must also leave it usable for
// the next request. The token obtained here is then used on other connections as well.
TEST(QuorvanelRobustness, BadInputGetsAClearCodeAndStoresNothing) {
    RawClient raw;
    auto logon = raw.exchange(post("/v1/session", R"({"context":"ACME","user":"ana",)"
                                                  R"("password":"senha-ana"})"));
    ASSERT_EQ(logon.first, rc::ok);
    std::string token = quorvanel::parse_json(logon.second)["token"];

    EXPECT_EQ(raw.exchange(post("/v1/session", "{nope")).first, rc::bad_data);
    // A field given twice is refused, not taken with its last value, here nor in any body.
    EXPECT_EQ(raw.exchange(post("/v1/session", R"({"context":"ACME","user":"ana",)"
                                               R"("password":"errada","password":"senha-ana"})"))
                  .first,
              rc::bad_data);
    // This body is valid JSON but lacks fields the logon needs, so the code is bad_parameter;
    // bad_data is for text that can't be read as proper JSON.
    EXPECT_EQ(raw.exchange(post("/v1/session", R"({"context":"ACME","x":1})")).first,
              rc::bad_parameter);
    std::string auth = "Authorization: Bearer " + token + "\r\n";
    EXPECT_EQ(
        raw.exchange(post("/v1/files/query", R"({"filter":{"status_logon":"2"}})", auth)).first,
        rc::bad_parameter);
    EXPECT_EQ(raw.exchange(post("/v1/files/query",
                                R"({"filter":{"status_logon":1,"status_logon":2}})", auth))
                  .first,
              rc::bad_data);
    EXPECT_EQ(raw.exchange(post("/v1/files/query", "{}", "Authorization: Bearer 00\r\n")).first,
              rc::not_logged_on);

    // size is the announced size; the body is "abc" in each case and its hash is correct, so only
    // the name or the size can cause the refusal. The name with U+202E would be shown as
    // "faturaexe.txt", hiding its real ending. differs.txt announces 4 bytes for a body of 3.
    struct Case {
        std::string name;
        long long size;
        int code;
    } cases[] = {
        {"..", 3, rc::bad_file_name},
        {"a/b.txt", 3, rc::bad_file_name},
        {std::string("a\x01.txt"), 3, rc::bad_file_name},
        {std::string(300, 'n'), 3, rc::bad_file_name},
        {"fatura\u202Etxt.exe", 3, rc::bad_file_name},
        {"\uFEFFnota.txt", 3, rc::bad_file_name},
        {"  ", 3, rc::bad_file_name},
        {"neg.txt", -3, rc::bad_parameter},
        {"huge.txt", 1LL << 50, rc::bad_parameter},
        {"differs.txt", 4, rc::size_mismatch},
    };
    for (const auto& c : cases) {
        // A new connection for each case, so the state a refused upload leaves its connection in
        // can't affect the next one.
        RawClient fresh;
        EXPECT_EQ(fresh.exchange(upload_head(token, meta(c.name, c.size, "abc"), 3) + "abc").first,
                  c.code)
            << c.name.substr(0, 20);
    }
    {
        // Announces 1000 bytes, sends 10 and stops sending.
        RawClient fresh;
        // The last argument shuts down the sending side, so the server meets the end of the stream
        // after 10 bytes instead of waiting for the other 990.
        auto answer = fresh.exchange(
            upload_head(token, meta("curto.txt", 1000, std::string(1000, 'x')), 1000) +
                std::string(10, 'x'),
            true);
        // The server may answer or simply close; exchange reports a close without an answer as -1.
        EXPECT_TRUE(answer.first == rc::size_mismatch || answer.first == -1) << answer.first;
    }
    {
        RawClient fresh;
        std::string body = "conteudo";
        // The size is right, 8 bytes, but the hash belongs to another text, so the refusal has to
        // come from the hash.
        auto wrong = meta("hash.txt", static_cast<long long>(body.size()), "outro");
        EXPECT_EQ(fresh.exchange(upload_head(token, wrong, body.size()) + body).first,
                  rc::corrupted);
    }
    EXPECT_EQ(raw.exchange("GET /v1/x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n").first,
              rc::bad_data);

    // Nothing was stored, and the server still serves.
    TCustomQuorvanelApi beta;
    // The local variable logon hides the fixture's function of that name, hence the qualified
    // call.
    ASSERT_EQ(qorvex::test::logon(beta, "beta"), rc::ok);
    EXPECT_EQ(list_for(beta), rc::no_data);
    // Counts the whole shared content folder, so content left there by an earlier test would fail
    // this check as well.
    EXPECT_EQ(bytes_under(shared().work / "data" / "content", ""), 0u);
    auto log = read_file((shared().work / "data" / "server.log").string());
    EXPECT_NE(log.find("code 111"), std::string::npos);
    // The password did travel in the requests above, and the search covers everything the shared
    // server has logged since it started.
    EXPECT_EQ(log.find("senha-ana"), std::string::npos) << "no password in the log";
}

// The metadata of a chunked upload: no sha256, it follows the body.
std::string chunked_meta(const std::string& name, long long size) {
    quorvanel::UploadMeta m;
    m.name = name;
    m.destination = "BETA";
    m.size = m.plain_size = size;
    return quorvanel::base64_encode(quorvanel::to_json(m).dump());
}

// Sends no Content-Length; framed_body must bring its own chunk sizes, the closing zero chunk and
// the final empty line.
std::string chunked_upload(const std::string& token, const std::string& meta,
                           const std::string& framed_body) {
    return "POST /v1/files HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nQuorvanel-Meta: " + meta + "\r\nTransfer-Encoding: chunked\r\n\r\n" + framed_body;
}

// data in two chunks, then the trailer's lines.
std::string in_chunks(const std::string& data, const std::string& trailer) {
    // data needs at least two bytes. With fewer the first half is empty, and a chunk of size 0
    // already ends the body. The 26-byte text of the test below becomes two chunks of 13 bytes,
    // each headed by "d".
    auto half = data.size() / 2;
    auto chunk = [](const std::string& part) {
        char size[20];
        // Chunk sizes are hexadecimal. Sixteen digits, the line end and the terminating null take
        // 19 characters, so the buffer is enough for a 64-bit size.
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        return size + part + "\r\n";
    };
    return chunk(data.substr(0, half)) + chunk(data.substr(half)) + "0\r\n" + trailer + "\r\n";
}

std::string sha_trailer(const std::string& data) {
    return "Quorvanel-Sha256: " + quorvanel::sha256_hex(data) + "\r\n";
}

// With chunks the hash arrives only in the trailer, so the server must take in the body before it
// can judge it. The server is the test's own, which makes the byte counts at the end exact.
TEST(QuorvanelRobustness, ChunkedUploadIsCheckedAfterItsBody) {
    TempDir dir;
    auto owned = own_server(dir.path());
    ASSERT_TRUE(owned->start());
    ServerProcess& server = *owned;
    const std::string body = "conteudo enviado em partes";
    const auto size = static_cast<long long>(body.size());

    RawClient raw(server.port());
    auto logon = raw.exchange(post("/v1/session", R"({"context":"ACME","user":"ana",)"
                                                  R"("password":"senha-ana"})"));
    ASSERT_EQ(logon.first, rc::ok);
    std::string token = quorvanel::parse_json(logon.second)["token"];

    // A refused body read to its end leaves the connection ready for the next request.
    EXPECT_EQ(raw.exchange(chunked_upload(token, chunked_meta("partes.txt", size),
                                          in_chunks(body, sha_trailer("outro"))))
                  .first,
              rc::corrupted);
    EXPECT_EQ(raw.exchange(chunked_upload(token, chunked_meta("partes.txt", size),
                                          in_chunks(body, sha_trailer(body))))
                  .first,
              rc::ok);
    EXPECT_EQ(raw.exchange(chunked_upload(token, chunked_meta("partes.txt", size),
                                          in_chunks(body, sha_trailer(body))))
                  .first,
              rc::duplicate)
        << "a duplicate is known once the body is in";

    // what names the case in a failure message. The texts labelled longer and shorter announce 25
    // and 27 bytes for the same body of 26.
    struct Case {
        const char* what;
        std::string request;
        int code;
    } cases[] = {
        {"no trailer", chunked_upload(token, chunked_meta("a.txt", size), in_chunks(body, "")),
         rc::bad_parameter},
        {"longer than announced",
         chunked_upload(token, chunked_meta("b.txt", size - 1), in_chunks(body, sha_trailer(body))),
         rc::size_mismatch},
        {"shorter than announced",
         chunked_upload(token, chunked_meta("c.txt", size + 1), in_chunks(body, sha_trailer(body))),
         rc::size_mismatch},
        {"chunk extension",
         chunked_upload(token, chunked_meta("d.txt", size), "3;x=y\r\nabc\r\n0\r\n\r\n"),
         rc::bad_data},
        {"sha256 in the metadata too",
         chunked_upload(token, meta("e.txt", size, body), in_chunks(body, sha_trailer(body))),
         rc::bad_parameter},
    };
    for (const auto& c : cases) {
        RawClient fresh(server.port());
        EXPECT_EQ(fresh.exchange(c.request).first, c.code) << c.what;
    }

    // Only the one good upload is stored, whole.
    TCustomQuorvanelApi beta;
    ASSERT_EQ(
        logon_to(beta, client_config(dir.path(), "beta", server.port(), shared().cert), "beta"),
        rc::ok);
    ASSERT_EQ(list_for(beta), rc::ok);
    EXPECT_EQ(beta.NomeArquivo, "partes.txt");
    auto isn = beta.IsnArquivo;
    // IdConsulta is left as list_for set it, so this asks for the row after partes.txt and must
    // find none.
    EXPECT_EQ(beta.f_ConsultaArquivos("", "", "*.*", 0, 2, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                      false, 0, false, 0, 0),
              rc::no_data)
        << "one file only";
    fs::create_directories(dir.path() / "in");
    ASSERT_EQ(beta.f_ObtemArquivo(isn, dir.file("in")), rc::ok);
    EXPECT_EQ(read_file(beta.CaminhoSaida), body);
    // An exact match shows that the refused and duplicate uploads left no bytes behind, under
    // whatever name.
    EXPECT_EQ(bytes_under(dir.path() / "data" / "content", ""), body.size());

    // The control sends a large file this way; the same file again is a duplicate.
    const std::string large = random_content((3u << 20) + 7, 4);
    write_file(dir.file("grande.bin"), large);
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon_to(ana, client_config(dir.path(), "ana", server.port(), shared().cert), "ana"),
              rc::ok);
    auto send = [&] {
        return ana.f_AdicionaArquivo(dir.file("grande.bin"), "", "", "beta", 0, "", "", false,
                                     false, 0, 0);
    };
    ASSERT_EQ(send(), rc::ok);
    // Saved before the second send, so the receive below doesn't depend on what a duplicate does
    // to IsnArquivo.
    auto large_isn = ana.IsnArquivo;
    EXPECT_EQ(send(), rc::duplicate);
    ASSERT_EQ(beta.f_ObtemArquivo(large_isn, dir.file("in")), rc::ok);
    EXPECT_TRUE(read_file(beta.CaminhoSaida) == large);
    // 26 bytes and 3145735 bytes: the large file is stored once although it was sent twice.
    EXPECT_EQ(bytes_under(dir.path() / "data" / "content", ""), body.size() + large.size());
}

// ---- Connections kept between controls.

// A request the service answers without a logon; true when the answer came from the service.
bool answered(quorvanel::CurlSession& session) {
    quorvanel::Transfer t;
    t.path = "/v1/templates";
    const quorvanel::Reply reply = session.perform(t);
    // Both conditions are needed: no transport error, and the header the service puts in its
    // answers. The header names are looked up in lower case.
    return reply.error_text.empty() && reply.headers.count("quorvanel-code") == 1;
}

// The first session has to be destroyed before the second is used, since only then is its
// connection free to be taken over.
TEST(QuorvanelConnections, ANewControlTakesOverTheConnectionTheLastOneLeft) {
    const Shared& s = shared();
    const quorvanel::ClientConfig config =
        quorvanel::load_client_config(client_config(s.work, "ANA", s.server->port(), s.cert));
    {
        quorvanel::CurlSession first(config);
        ASSERT_TRUE(answered(first));
    }
    quorvanel::CurlSession second(config);
    EXPECT_TRUE(answered(second));
    // Zero opened although a request was answered: it must have travelled over the connection left
    // by the first session.
    EXPECT_EQ(second.connections_opened(), 0);
    // While the second holds it, a third control opens a connection of its own.
    quorvanel::CurlSession third(config);
    EXPECT_TRUE(answered(third));
    EXPECT_EQ(third.connections_opened(), 1);
}

// Sockets this process holds open.
int open_sockets() {
    // Linux lists a process's open descriptors in /proc/self/fd as links, and those of sockets
    // read like "socket:[12345]". rfind with position 0 tests whether the link's text starts with
    // "socket:".
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        if (fs::read_symlink(entry.path(), ec).string().rfind("socket:", 0) == 0) {
            ++count;
        }
    }
    return count;
}

TEST(QuorvanelConnections, AKeptConnectionIsClosedWhenNoControlComes) {
    const Shared& s = shared();
    const quorvanel::ClientConfig config =
        quorvanel::load_client_config(client_config(s.work, "BETA", s.server->port(), s.cert));
    int in_use = 0;
    {
        quorvanel::CurlSession session(config);
        ASSERT_TRUE(answered(session));
        // Taken while the session is alive, so the number includes its connection and any others
        // the process holds. Later counts mean something only in relation to it.
        in_use = open_sockets();
    }
    EXPECT_EQ(open_sockets(), in_use) << "the connection was not kept";
    // Kept for 3 s at most; connections kept by earlier tests may close meanwhile too.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for the count to fall below in_use instead of sleeping a fixed time; the limit stops
    // the loop if the connection is never closed.
    while (open_sockets() >= in_use && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(open_sockets(), in_use);
}

// The restarted server listens on the same port, so the configuration stays valid while the
// connection kept from the first session is dead.
TEST(QuorvanelConnections, AKeptConnectionToAServiceThatWentAwayIsReplaced) {
    TempDir dir;
    auto server = own_server(dir.path());
    ASSERT_TRUE(server->start());
    const quorvanel::ClientConfig config = quorvanel::load_client_config(
        client_config(dir.path(), "ANA", server->port(), shared().cert));
    {
        quorvanel::CurlSession first(config);
        ASSERT_TRUE(answered(first));
    }
    server->kill_now();
    ASSERT_TRUE(server->start());
    quorvanel::CurlSession second(config);
    EXPECT_TRUE(answered(second));
    // Exactly one new connection, and the request was still answered: the dead one was replaced
    // without the caller seeing an error.
    EXPECT_EQ(second.connections_opened(), 1);
}

} // namespace
} // namespace qorvex::test
