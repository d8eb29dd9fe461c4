// Audit lines through a real quorvaneld: a file sent by one agent and received by another leaves
// one line at the sender, one at the receiver and its lines at the service, sharing the ISN and
// control number, with the file's size and SHA-256; an upload the service refuses and a reception
// that fails leave their lines with their code on both sides.

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/sessions/network_downloads.h"
#include "agent/sessions/network_uploads.h"
#include "demo_agents.h"
#include "quorvanel/digest.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "session_test_kind.h"
#include "support/audit_lines.h"
#include "support/eventually.h"
#include "support/file_text.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::audit_records;
using qorvex::test::AuditRecord;

// The records of an agent's audit log (date and time, " : ", the fields).
std::vector<AuditRecord> agent_records(const std::string& data_folder) {
    // The name is appended directly, so data_folder must end in a slash, as the callers' folders
    // do.
    return audit_records(qorvex::test::read_text(data_folder + "Auditoria.log"), " : ");
}

// The service is shared with other tests and its log keeps their lines too. Callers must narrow
// the result by ISN or by a file name unique to the run.
std::vector<AuditRecord> service_records() {
    return audit_records(qorvex::test::shared().server->log(), "audit: ");
}

// The records whose key holds value.
std::vector<AuditRecord> with(const std::vector<AuditRecord>& records, const std::string& key,
                              const std::string& value) {
    std::vector<AuditRecord> found;
    for (const AuditRecord& r : records) {
        // A record without the key does not match; the test with contains() keeps at() from
        // throwing.
        if (r.contains(key) && r.at(key) == value) {
            found.push_back(r);
        }
    }
    return found;
}

std::string value(const AuditRecord& r, const std::string& key) {
    return r.contains(key) ? r.at(key) : "<none: " + key + ">";
}

// One file goes from the sender's outbox through the service to the receiver's inbox. The sender's
// line is the reference: its ISN finds the service's lines, and its size, hash and control number
// must come back in the others.
TEST(Audit, AFileSentAndReceivedHasOneLineOnEachSideAndAtTheService) {
    qorvex::test::DemoAgents demo;
    const std::string sender_data = demo.folder() + "/envia/data/";
    const std::string receiver_data = demo.folder() + "/recebe/data/";
    demo.start_sender();
    demo.start_receiver();
    // A random name keeps this file apart from those of earlier runs.
    const std::string name = "auditado-" + std::to_string(std::random_device{}()) + ".xml";
    const std::string content = qorvex::test::random_content(250000, 5);
    // Written beside the outbox and then renamed into it, so the sender never meets a half-written
    // file, whose size and hash would differ from those of content.
    qorvex::test::write_file(demo.folder() + "/" + name, content);
    fs::rename(demo.folder() + "/" + name, demo.outbox() + name);

    std::vector<AuditRecord> sent;
    std::vector<AuditRecord> received;
    // EXPECT and not ASSERT: after a timeout the test still goes on to stop both agents. The
    // ASSERTs on the counts then end it before sent[0] or received[0] is read.
    EXPECT_TRUE(qorvex::test::eventually(
        [&] {
            sent = with(agent_records(sender_data), "file", demo.outbox() + name);
            received = with(agent_records(receiver_data), "file", demo.inbox() + name);
            return !sent.empty() && !received.empty();
        },
        std::chrono::seconds(90)))
        << qorvex::test::read_text(demo.sender_log());
    EXPECT_TRUE(demo.stop_sender());
    EXPECT_TRUE(demo.stop_receiver());
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(received.size(), 1u);

    // Computed from the content in memory, so it does not depend on what either agent read or
    // wrote.
    const std::string sha = quorvanel::sha256_hex(content);
    const AuditRecord& up = sent[0];
    EXPECT_EQ(value(up, "op"), "upload");
    EXPECT_EQ(value(up, "kind"), "TrUplEsp");
    EXPECT_FALSE(value(up, "task").empty());
    EXPECT_EQ(value(up, "code"), "0");
    EXPECT_EQ(value(up, "size"), std::to_string(content.size()));
    EXPECT_EQ(value(up, "sha256"), sha);
    // Compared in upper case, so the spelling of the name in the sender's settings does not
    // matter.
    EXPECT_EQ(quorvanel::upper_name(value(up, "recipient")), "BETA");
    // The text after "moved:" is left open here; the next check looks for the file itself in the
    // sent folder.
    EXPECT_EQ(value(up, "after").rfind("moved:", 0), 0u) << value(up, "after");
    EXPECT_TRUE(fs::exists(demo.sent() + name));
    EXPECT_NE(value(up, "isn"), "0");

    const AuditRecord& down = received[0];
    EXPECT_EQ(value(down, "op"), "download");
    EXPECT_EQ(value(down, "kind"), "TrEntrad");
    EXPECT_EQ(value(down, "code"), "0");
    EXPECT_EQ(value(down, "after"), "marked");
    // These values are set against the sender's line rather than against constants, since the ISN
    // and the control number are not known beforehand.
    for (const char* key : {"isn", "control", "size", "sha256", "context"}) {
        EXPECT_EQ(value(down, key), value(up, key)) << key;
    }

    const auto at_service = with(service_records(), "isn", value(up, "isn"));
    // One delivery leaves three lines at the service: the upload, the download and the mark that
    // follows once the receiver has the file. The receiver has a single line for the last two,
    // with "marked" under "after".
    for (const char* op : {"upload", "download", "mark"}) {
        const auto lines = with(at_service, "op", op);
        ASSERT_EQ(lines.size(), 1u) << op << "\n" << qorvex::test::shared().server->log();
        const AuditRecord& line = lines[0];
        EXPECT_EQ(value(line, "code"), "0") << op;
        EXPECT_EQ(value(line, "control"), value(up, "control")) << op;
        // The service logs the bare name, while the agents log the full local path, which is why
        // the lookups by file differ between the two sides.
        EXPECT_EQ(value(line, "file"), name) << op;
        EXPECT_EQ(value(line, "size"), std::to_string(content.size())) << op;
        EXPECT_EQ(value(line, "sha256"), sha) << op;
        EXPECT_EQ(value(line, "peer").rfind("127.0.0.1", 0), 0u) << op;
        // The duration changes from run to run, so its presence is all that is checked.
        EXPECT_TRUE(line.contains("duration_ms")) << op;
    }
    // The loop has asserted one line per operation, so index 0 exists. The upload must be in the
    // sender's name and the download in the recipient's.
    EXPECT_EQ(value(with(at_service, "op", "upload")[0], "user"), value(up, "sender"));
    EXPECT_EQ(value(with(at_service, "op", "download")[0], "user"), value(down, "recipient"));
}

class AuditSessionTest : public SessionFixture {
protected:
    void SetUp() override {
        prefix = "a" + std::to_string(std::random_device{}()) + "-";
        SessionFixture::SetUp();
    }
    // Opens no session itself: it changes the settings that later sessions of the controller log
    // on with. For "ana" the API settings come from cfg-ana/api.ini. A second call switches the
    // same controller to another user.
    void log_on_as(const std::string& user) {
        configure([user](t_CfgMonGenerico& cfg) {
            cfg.v_NomeCfgQuorvanel =
                (qorvex::test::shared().work / ("cfg-" + user) / "api.ini").string();
            cfg.v_ContextoQuorvanelLogon = "ACME";
            cfg.v_UsuarioQuorvanelLogon = user;
            cfg.v_SenhaQuorvanelLogon = "senha-" + user;
            cfg.v_SupMsgPrev = false;
        });
    }
    // Reads the whole log each time. It covers the sessions of both users in a test, so callers
    // pick their line by file or ISN.
    std::vector<AuditRecord> records() const { return agent_records(activity.data_folder); }

    // Begins the names of the files sent here, as in a123-recusado.txt, so that lookups in the
    // shared service's log and the reception filter meet just this run's files.
    std::string prefix;
};

// Two failures in turn: first ana's upload to a destination the service does not know, then
// carla's reception of a file whose name is already taken in her folder. Each must leave one line
// with its code and reason at the agent.
TEST_F(AuditSessionTest, ARefusedUploadAndAFailedReceptionGiveTheirCodeOnBothSides) {
    log_on_as("ana");
    t_CfgTarefaEspecifica envio;
    envio.v_ExecutarTxQuorvanel = true;
    envio.v_DiretorioUploads = dir.file("up");
    // Without a subfolder per task the file is expected directly in the upload folder, where it is
    // created below.
    envio.v_UsarSubpastaTarefaUp = sbtNao;
    envio.v_RefArq = "*.*";
    envio.v_DestinoParaUpload = "NINGUEM";
    fs::create_directories(dir.file("up"));
    const std::string refused = dir.file("up/" + prefix + "recusado.txt");
    qorvex::test::write_text(refused, "para ninguém");
    // The task must be stored before the session runs, as the session is given just the controller
    // and finds its tasks through it.
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", envio));
    TTratUploadsEspecificos(*controller).p_TrataSessao();

    const auto up = with(records(), "file", refused);
    ASSERT_EQ(up.size(), 1u) << qorvex::test::read_text(activity.data_folder + "Auditoria.log");
    EXPECT_EQ(value(up[0], "op"), "upload");
    EXPECT_EQ(value(up[0], "code"), std::to_string(rc::unknown_destination));
    EXPECT_EQ(value(up[0], "recipient"), "NINGUEM");
    EXPECT_FALSE(value(up[0], "reason").empty());
    // Nothing is done with the local file after a refusal, so the line has no "after" and the file
    // is still in its folder.
    EXPECT_FALSE(up[0].contains("after"));
    EXPECT_TRUE(fs::exists(refused));
    const auto refused_there = with(service_records(), "file", prefix + "recusado.txt");
    ASSERT_EQ(refused_there.size(), 1u);
    EXPECT_EQ(value(refused_there[0], "op"), "upload");
    EXPECT_EQ(value(refused_there[0], "code"), std::to_string(rc::unknown_destination));
    EXPECT_EQ(value(refused_there[0], "recipient"), "NINGUEM");
    // The logon was made as "ana"; the service records the user in upper case.
    EXPECT_EQ(value(refused_there[0], "user"), "ANA");
    // A refused upload gets no ISN, which is why the service's line is looked up by name here.
    EXPECT_EQ(refused_there[0].count("isn"), 0u);

    // A reception that meets another file under the name: code 129 at the receiver, and the
    // file stays waiting (no download completed, no mark at the service).
    quorvanel::TCustomQuorvanelApi ana;
    // The file for carla is added straight through the API, not by the agent, so the agent's log
    // has no upload line with this ISN and the single line found later is the reception.
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    const std::string out = dir.file("out/" + prefix + "e.txt");
    fs::create_directories(dir.file("out"));
    qorvex::test::write_text(out, "conteúdo do serviço");
    ASSERT_EQ(ana.f_AdicionaArquivo(out, "d", "", "CARLA", 0, "", "", false, false, 0, 0), rc::ok);
    // Read right after the successful add, while the object still holds the number given to this
    // file.
    const std::string isn = std::to_string(ana.IsnArquivo);
    log_on_as("carla");
    t_CfgTarefaEspecifica recepcao;
    recepcao.v_ExecutarRxQuorvanel = true;
    recepcao.v_DiretorioDecifrados = dir.file("in");
    recepcao.v_UsarSubpastaTarefaDn = sbtNao;
    recepcao.v_FiltroDestino = "CARLA";
    // Limits the reception to this run's files; others waiting for CARLA at the shared service
    // would otherwise be taken too.
    recepcao.v_FiltroRefArq = prefix + "*";
    recepcao.v_FiltroStatusDest = 2;
    recepcao.v_FiltroFlagData = 6;
    recepcao.v_FiltroFlagDataExclusao = 6;
    fs::create_directories(dir.file("in"));
    // Must exist before the reception starts, and with other content than the "conteúdo do
    // serviço" sent above, so that the name is taken by a different file.
    qorvex::test::write_text(dir.file("in/" + prefix + "e.txt"), "local");
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T2", recepcao));
    TTratDownloads(*controller).p_AtivarTratador();

    const auto down = with(records(), "isn", isn);
    ASSERT_EQ(down.size(), 1u) << qorvex::test::read_text(activity.data_folder + "Auditoria.log");
    EXPECT_EQ(value(down[0], "op"), "download");
    EXPECT_EQ(value(down[0], "task"), "T2");
    EXPECT_EQ(value(down[0], "code"), std::to_string(rc::local_exists));
    // The line names the local path the file was meant for, although what lies there is still the
    // file that was in the way.
    EXPECT_EQ(value(down[0], "file"), dir.file("in/" + prefix + "e.txt"));
    EXPECT_FALSE(value(down[0], "reason").empty());
    EXPECT_TRUE(with(with(service_records(), "isn", isn), "op", "mark").empty());
}

} // namespace
} // namespace qorvex::agent::test
