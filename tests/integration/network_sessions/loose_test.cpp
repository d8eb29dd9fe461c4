// Loose downloads and uploads (session kinds 4 and 5) against quorvaneld: request files dropped
// into the data folder with their scrambled logon, carried out, and moved to the done folder;
// requests that fail stay pending as they were.

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "agent/sessions/loose_downloads.h"
#include "agent/sessions/loose_uploads.h"
#include "download_checks.h"
#include "inotify_watches.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "service_agent.h"
#include "session_test_kind.h"
#include "shared/ini.h"
#include "shared/scrambler.h"
#include "support/audit_lines.h"
#include "support/eventually.h"
#include "support/small_tmpfs.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::read_text;
using qorvex::test::write_text;

// "Auth" as a requesting program writes it.
std::string auth(const std::string& plain, const std::string& key_text) {
    // The key is derived from the request's own fields, so an "Auth" fits only the request it was
    // made for: copied into one with another file name, ISN or destination, it no longer
    // unscrambles to the logon.
    return encode_scrambled_text(plain, p_ChaveDeTexto(key_text));
}

class LooseTest : public SessionFixture {
protected:
    void SetUp() override {
        // Tests share one service, so a random prefix keeps their file names apart and lets a
        // query such as prefix + "*" find this test's files alone.
        prefix = "l" + std::to_string(std::random_device{}()) + "-";
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_SupMsgPrev = false;
            // The requests bring their own logon; only the client configuration is general.
            cfg.v_NomeCfgQuorvanel = (qorvex::test::shared().work / "cfg-ana" / "api.ini").string();
        });
    }

    // The parts are joined without a separator, so data_folder has to end with a slash.
    std::string pending(const std::string& kind) const {
        return activity.data_folder + "Avulsos/Executando/" + kind + "/";
    }
    std::string done(const std::string& kind) const {
        return activity.data_folder + "Avulsos/Concluidos/" + kind + "/";
    }
    // Writes one key at a time into the "Arquivo" section, creating the folder first. Calling it
    // again on an existing file replaces the values of the keys given, which is how a test
    // corrects a request. A failed ASSERT leaves only this helper; the calling test goes on.
    void request(const std::string& file, const std::map<std::string, std::string>& keys) {
        fs::create_directories(fs::path(file).parent_path());
        for (const auto& [key, value] : keys) {
            ASSERT_TRUE(f_GravaIni(file, "Arquivo", key, value));
        }
    }
    std::string events(int kind) const {
        return read_text(activity.data_folder + "Eventos" + std::to_string(kind) + ".log");
    }
    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }

    std::string prefix;
};

// Runs three requests in one activation: a good one, one with a wrong password and one already
// finished. This shows that a failure does not hold back the others. A second activation then
// retries the failed one.
TEST_F(LooseTest, LooseDownloadWithValidAndInvalidAuth) {
    // ANA sends two files to CARLA.
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    std::map<std::string, std::int64_t> isn;
    for (const std::string name : {"ok.txt", "bad.txt"}) {
        const std::string path = dir.file(prefix + name);
        write_text(path, name + std::to_string(std::random_device{}()));
        ASSERT_EQ(ana.f_AdicionaArquivo(path, "x", "", "CARLA", 0, "", "", false, false, 0, 0),
                  rc::ok);
        // IsnArquivo holds the number of the last file added, so it is read before the next pass
        // of the loop overwrites it.
        isn[name] = ana.IsnArquivo;
    }
    // The fields carry "ana" and "carla" in lower case while the key text has them in upper case,
    // so the session must raise them before deriving the key. With prefix "l9-" and ISN 57, ok.txt
    // gets the key text "l9-ok.txt57ANACARLA".
    auto keys = [&](const std::string& name, const std::string& password) {
        const std::string n = prefix + name;
        const std::string i = std::to_string(isn[name]);
        return std::map<std::string, std::string>{
            {"Nome", n},
            {"ISN", i},
            {"Origem", "ana"},
            {"Destino", "carla"},
            {"PastaDest", dir.file("recebidos")},
            {"DataEntrada", "14/12/2026 10:00:00"},
            {"Auth", auth("ACME;carla;" + password, n + i + "ANA" + "CARLA")}};
    };
    request(pending("Downloads") + "DA1.ini", keys("ok.txt", "senha-carla"));
    // Only the password is wrong. The key text is right, so the logon unscrambles properly and it
    // is the service that refuses it.
    request(pending("Downloads") + "DA2.ini", keys("bad.txt", "errada"));
    // Kept whole, so that the comparison after the activation also notices an added progress or
    // error key.
    const std::string bad_before = read_text(pending("Downloads") + "DA2.ini");
    // One finished earlier; the done folder already holds a request of that name.
    request(pending("Downloads") + "DA0.ini", {{"Progresso", "Concluido"}});
    // This request has no file name or logon, so all the session can do with its pending twin is
    // move it, and the move meets a taken name.
    request(done("Downloads") + "DA0.ini", {{"Progresso", "Concluido"}});

    TTratDownloadsAvulsos sessao(*controller);
    // The checks below follow at once, so they rely on this call returning only when the transfers
    // and moves are over.
    sessao.p_AtivarTratador();

    EXPECT_TRUE(fs::exists(dir.file("recebidos/" + prefix + "ok.txt")));
    EXPECT_FALSE(fs::exists(dir.file("recebidos/" + prefix + "bad.txt")));
    EXPECT_FALSE(fs::exists(pending("Downloads") + "DA1.ini"));
    EXPECT_EQ(f_LerIni(done("Downloads") + "DA1.ini", "Arquivo", "Progresso", ""), "Concluido");
    EXPECT_EQ(read_text(pending("Downloads") + "DA2.ini"), bad_before) << "left as it was";
    // A taken name gets a number before the extension, DA0.ini becoming DA0(1).ini, so the earlier
    // request is not overwritten.
    EXPECT_TRUE(fs::exists(done("Downloads") + "DA0(1).ini"));
    EXPECT_FALSE(fs::exists(pending("Downloads") + "DA0.ini"));

    const std::string shown = joined(pieces(4));
    EXPECT_TRUE(has(shown, "+++++ Procura comandos para DnloadsAv ++++++")) << shown;
    EXPECT_TRUE(has(shown, "A receber: " + prefix + "ok.txt, Origem:ANA, Destino:CARLA, ISN:" +
                               std::to_string(isn["ok.txt"]) +
                               ", DataEntrada:14/12/2026 10:00:00."));
    EXPECT_TRUE(has(shown, "==> Transferência de " + prefix + "ok.txt Ok."));
    // The code is left open here; the next check ties the error line to the refused file.
    EXPECT_TRUE(has(errors(), "!!! Erro ")) << errors();
    EXPECT_TRUE(has(errors(), " na transferência de " + prefix + "bad.txt: "));
    EXPECT_FALSE(has(events(4) + errors(), "errada")) << "no password in the logs";

    // The failed request is tried again on the next activation, and works once it is right.
    request(pending("Downloads") + "DA2.ini", keys("bad.txt", "senha-carla"));
    // DA1.ini has left the pending folder by now, so this activation has only DA2.ini to carry
    // out.
    TTratDownloadsAvulsos again(*controller);
    again.p_AtivarTratador();
    EXPECT_TRUE(fs::exists(dir.file("recebidos/" + prefix + "bad.txt")));
    EXPECT_TRUE(fs::exists(done("Downloads") + "DA2.ini"));
}

TEST_F(LooseTest, LooseUploadWithValidAndInvalidAuthAndAMissingFile) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_QtdMaxSimult.fill(3); }); // per-file threads
    const std::string good = dir.file(prefix + "up.txt");
    write_text(good, "up " + std::to_string(std::random_device{}()));
    const std::string other = dir.file(prefix + "other.txt");
    write_text(other, "other " + std::to_string(std::random_device{}()));
    auto keys = [&](const std::string& path, const std::string& password) {
        return std::map<std::string, std::string>{
            {"Nome", path},
            {"Destino", "carla"},
            {"Assunto", "avulso"},
            {"Auth", auth("ACME;ana;" + password,
                          fs::path(path).filename().string() + "0" + "" + "CARLA")}};
    };
    request(pending("Uploads") + "UA1.ini", keys(good, "senha-ana"));
    request(pending("Uploads") + "UA2.ini", keys(other, "nada"));
    request(pending("Uploads") + "UA3.ini", keys(dir.file(prefix + "missing.txt"), "senha-ana"));

    TTratUploadsAvulsos sessao(*controller);
    sessao.p_AtivarTratador();

    EXPECT_TRUE(fs::exists(done("Uploads") + "UA1.ini"));
    EXPECT_TRUE(fs::exists(pending("Uploads") + "UA2.ini"));
    EXPECT_TRUE(fs::exists(pending("Uploads") + "UA3.ini"));
    const std::string shown = joined(pieces(5));
    EXPECT_TRUE(has(shown, "+++++ Procura comandos para UploadsAv ++++++")) << shown;
    EXPECT_TRUE(has(shown, "Arquivo a incluir:" + good + "."));
    EXPECT_TRUE(has(shown, "==> Transferência de " + good + " Ok."));
    EXPECT_TRUE(has(errors(), "!!! Erro 5 na transferência de " + dir.file(prefix + "missing.txt") +
                                  ": Arquivo \"" + dir.file(prefix + "missing.txt") +
                                  "\" não encontrado."))
        << errors();
    EXPECT_TRUE(has(errors(), " na transferência de " + other + ": "));
    // One audit line per request, with its outcome.
    std::map<std::string, qorvex::test::AuditRecord> audit;
    for (const auto& record :
         qorvex::test::audit_records(read_text(activity.data_folder + "Auditoria.log"), " : ")) {
        audit[record.at("file")] = record;
    }
    ASSERT_EQ(audit.size(), 3u) << read_text(activity.data_folder + "Auditoria.log");
    EXPECT_EQ(audit[good]["kind"], "TrUplAvulsos");
    EXPECT_EQ(audit[good]["op"], "upload");
    EXPECT_EQ(audit[good]["code"], "0");
    EXPECT_EQ(audit[good]["size"], std::to_string(fs::file_size(good)));
    EXPECT_NE(audit[good]["isn"], "");
    EXPECT_NE(audit[other]["code"], "0");
    EXPECT_EQ(audit[dir.file(prefix + "missing.txt")]["code"], std::to_string(rc::file_not_found));

    // CARLA has exactly the one file sent, with the request's subject in upper case.
    quorvanel::TCustomQuorvanelApi carla;
    ASSERT_EQ(qorvex::test::logon(carla, "carla"), rc::ok);
    carla.IdConsulta = 0;
    ASSERT_EQ(carla.f_ConsultaArquivos("CARLA", "ANA", prefix + "*", 0, 0, 6, 0, 0, false, 0, false,
                                       0, "", 0, 0, 6, false, 0, false, 0, 0),
              rc::ok);
    EXPECT_EQ(carla.NomeArquivo, prefix + "up.txt");
    EXPECT_EQ(carla.Descricao, "AVULSO");
    EXPECT_FALSE(carla.Continua);
}

// The loose uploads' event log on a device that fills up: a request carried out stays pending,
// marked done, until its "Transferência" line is on the disk, and is not sent again; once space
// returns each request reaches the done folder with its line, none of them torn.
TEST_F(LooseTest, AFullLogDeviceKeepsTheRequestsUntilTheirLineIsWritten) {
    QORVEX_SMALL_LOG_TMPFS(logs, dir.file("logs"));
    const std::string log = logs.folder() + "/Eventos5.log";
    configure([&log](t_CfgMonGenerico& cfg) { cfg.v_ArqRelat[5] = log; });
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        const std::string name = prefix + "retido" + std::to_string(i) + ".txt";
        files.push_back(dir.file(name));
        write_text(files.back(), name);
        request(pending("Uploads") + "UA" + std::to_string(i) + ".ini",
                {{"Nome", files.back()},
                 {"Destino", "carla"},
                 {"Auth", auth("ACME;ana;senha-ana", name + "0" + "CARLA")}});
    }
    logs.fill_behind(log);
    TTratUploadsAvulsos(*controller).p_AtivarTratador();
    for (int i = 0; i < 3; ++i) {
        const std::string held = pending("Uploads") + "UA" + std::to_string(i) + ".ini";
        EXPECT_EQ(f_LerIni(held, "Arquivo", "Progresso", ""), "Concluido") << held;
    }

    logs.release();
    TTratUploadsAvulsos(*controller).p_AtivarTratador();
    const std::string text = read_text(log);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(fs::exists(done("Uploads") + "UA" + std::to_string(i) + ".ini"));
        EXPECT_TRUE(
            has(text, "==> Transferência de " + files[static_cast<std::size_t>(i)] + " Ok."))
            << text;
    }
    EXPECT_FALSE(has(errors(), "na transferência de")) << "sent once: " << errors();
    EXPECT_EQ(qorvex::test::torn_line(text), "");
}

// Uses the real program in a process of its own, so results are seen only through its folders and
// logs. The general logon is ana's, yet the download must work with carla's, taken from its
// request.
TEST_F(LooseTest, TheAgentCarriesOutRequestsOnItsTimers) {
    using namespace std::chrono_literals;
    const fs::path work = qorvex::test::shared().work;
    ServiceAgent agent(dir.path() / "agent", (work / "cfg-ana" / "api.ini").string(), "ana",
                       {4, 5});
    const std::string data = agent.data().string() + "/";
    // ANA asks for a file to be sent to CARLA; CARLA asks for one ANA sent before.
    const std::string up = dir.file(prefix + "pedido.txt");
    write_text(up, "pedido " + std::to_string(std::random_device{}()));
    // Both requests are in place before the program starts. This one has no "Assunto", so it also
    // shows that a subject is not required.
    request(data + "Avulsos/Executando/Uploads/UA1.ini",
            {{"Nome", up},
             {"Destino", "CARLA"},
             {"Auth", auth("ACME;ana;senha-ana", prefix + "pedido.txt0CARLA")}});
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    const std::string down = dir.file(prefix + "antes.txt");
    write_text(down, "antes " + std::to_string(std::random_device{}()));
    ASSERT_EQ(ana.f_AdicionaArquivo(down, "x", "", "CARLA", 0, "", "", false, false, 0, 0), rc::ok);
    // The ISN exists only once ANA's file has been added, and both the request and its key need
    // it.
    const std::string isn = std::to_string(ana.IsnArquivo);
    request(data + "Avulsos/Executando/Downloads/DA1.ini",
            {{"Nome", prefix + "antes.txt"},
             {"ISN", isn},
             {"Origem", "ANA"},
             {"Destino", "CARLA"},
             {"PastaDest", dir.file("recebidos")},
             {"Auth", auth("ACME;carla;senha-carla", prefix + "antes.txt" + isn + "ANACARLA")}});

    // Without a running program the wait below could only run out its full minute, so the test
    // stops here.
    ASSERT_TRUE(agent.start());
    // A request reaches the done folder after its transfer, so once both are there the received
    // file can be compared.
    EXPECT_TRUE(qorvex::test::eventually(
        [&] {
            return fs::exists(data + "Avulsos/Concluidos/Uploads/UA1.ini") &&
                   fs::exists(data + "Avulsos/Concluidos/Downloads/DA1.ini");
        },
        60s))
        << agent.errors();
    EXPECT_EQ(read_text(dir.file("recebidos/" + prefix + "antes.txt")), read_text(down));
    EXPECT_TRUE(has(agent.events(4), "==> Transferência de " + prefix + "antes.txt Ok."))
        << agent.events(4);
    // Upload lines name the file by its full path, download lines by its bare name.
    EXPECT_TRUE(has(agent.events(5), "==> Transferência de " + up + " Ok.")) << agent.events(5);
}

// A request moved into the pending folder wakes the kind: with its interval at ten minutes it is
// carried out all the same.
TEST_F(LooseTest, ARequestMovedInIsCarriedOutWithoutWaitingForTheInterval) {
    using namespace std::chrono_literals;
    const fs::path work = qorvex::test::shared().work;
    ServiceAgent agent(dir.path() / "agent", (work / "cfg-ana" / "api.ini").string(), "ana", {5});
    const std::string data = agent.data().string() + "/";
    {
        AgentConfig config(data);
        ASSERT_EQ(config.p_CarregaConfiguracaoGenerica(), "");
        t_CfgMonGenerico cfg = *config.v_CfgMonGenerico();
        cfg.v_TempoDormeConsulta.fill(600000);
        ASSERT_TRUE(config.p_RegravaConfiguracaoGenerica(cfg));
    }
    fs::create_directories(data + "Avulsos/Executando/Uploads");
    const std::string up = dir.file(prefix + "acordou.txt");
    write_text(up, "acordou " + std::to_string(std::random_device{}()));
    ASSERT_TRUE(agent.start());
    ASSERT_TRUE(qorvex::test::eventually(
        [&] { return qorvex::test::inotify_watches_of(agent.child().pid()) > 0; }, 30s));
    // The file it names is past its settle time, as a file written before its request is.
    std::this_thread::sleep_for(3500ms);
    const std::string beside = dir.file("UA7.ini");
    request(beside, {{"Nome", up},
                     {"Destino", "CARLA"},
                     {"Auth", auth("ACME;ana;senha-ana", prefix + "acordou.txt0CARLA")}});
    fs::rename(beside, data + "Avulsos/Executando/Uploads/UA7.ini");
    EXPECT_TRUE(qorvex::test::eventually(
        [&] { return fs::exists(data + "Avulsos/Concluidos/Uploads/UA7.ini"); }, 30s))
        << agent.errors() << agent.events(5);
    EXPECT_TRUE(has(agent.events(5), "==> Transferência de " + up + " Ok.")) << agent.events(5);
}

} // namespace
} // namespace qorvex::agent::test
