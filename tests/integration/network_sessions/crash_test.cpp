// The demonstration's two agents and a quorvaneld of the test's own move a few hundred small
// files and a few larger ones while the sender, the receiver and the service are each SIGKILLed
// inside activations (the moment found in their event logs: a send or a reception under way) and
// started again. At the end nothing is lost, duplicated, corrupted or stuck, every sent file has
// its "Envio OK" line, and neither agent ended but by the test's own kills.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "demo_agents.h"
#include "platform/untrusted_file.h"
#include "quorvanel/digest.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;

// Empty when the file cannot be opened as a regular file.
std::string sha256_of(const std::string& path) {
    platform::ReadOnlyFile file;
    if (platform::open_untrusted(path, file) != platform::UntrustedStatus::ok) {
        return {};
    }
    return quorvanel::sha256_of_file(file);
}
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kSmallFiles = 200;
constexpr int kLargeFiles = 3;

// Quicker turns than the demo's: the kinds wake every half second and take a file at once.
void quicken(const std::string& data) {
    agent::AgentConfig config(data);
    config.p_CarregaConfiguracaoGenerica();
    agent::t_CfgMonGenerico cfg = *config.v_CfgMonGenerico();
    cfg.v_TempoDormeConsulta.fill(500);
    cfg.v_SegundosArquivoEstavel = 0;
    ASSERT_TRUE(config.p_RegravaConfiguracaoGenerica(cfg));
}

// The files of a folder by name, leaving out the control's hidden reception temporaries.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.front() != '.') {
            names.push_back(name);
        }
    }
    return names;
}

std::size_t size_of(const std::string& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<std::size_t>(size);
}

// Waits until the log shows marker `times` times after offset: an activation has that work in
// flight, and has done some of it.
bool in_flight(const std::string& log, std::size_t offset, const std::string& marker, int times) {
    return eventually(
        [&] {
            const std::string text = read_file(log);
            int seen = 0;
            for (std::size_t at = text.find(marker, offset);
                 at != std::string::npos && seen < times; at = text.find(marker, at + 1)) {
                ++seen;
            }
            return seen >= times;
        },
        seconds(60));
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = own_server(dir.path() / "servico");
        ASSERT_TRUE(server->start());
        demo = std::make_unique<DemoAgents>(server->port(), 4);
        quicken(demo->folder() + "/envia/data/");
        quicken(demo->folder() + "/recebe/data/");

        std::mt19937 gen(20270105);
        const std::string staging = demo->folder() + "/preparo/";
        fs::create_directories(staging);
        for (int i = 0; i < kSmallFiles + kLargeFiles; ++i) {
            const bool large = i >= kSmallFiles;
            const std::size_t size =
                large ? (4u << 20) + static_cast<std::size_t>(i) : (i == 0 ? 0 : gen() % 16384);
            const std::string name = (large ? "grande-" : "f") + std::to_string(i) + ".dat";
            write_file(staging + name, random_content(size, static_cast<unsigned>(i)));
            sha[name] = sha256_of(staging + name);
            fs::rename(staging + name, demo->outbox() + name);
        }
    }

    void kill_and_restart(int target) {
        if (target == 0) {
            ASSERT_EQ(::kill(demo->sender().pid(), SIGKILL), 0);
            ASSERT_TRUE(demo->sender().wait_for(seconds(10)));
            demo->start_sender();
        } else if (target == 1) {
            ASSERT_EQ(::kill(demo->receiver().pid(), SIGKILL), 0);
            ASSERT_TRUE(demo->receiver().wait_for(seconds(10)));
            demo->start_receiver();
        } else {
            server->kill_now();
            ASSERT_TRUE(server->start());
        }
    }

    // Every file the service holds for BETA, by name: how many times it holds it.
    std::map<std::string, int> held_for_beta() {
        quorvanel::TCustomQuorvanelApi beta;
        beta.ArqConfigPadrao = client_config(dir.path(), "beta", server->port(), shared().cert);
        beta.NomeModulo = "tests";
        EXPECT_EQ(beta.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok);
        std::map<std::string, int> held;
        beta.IdConsulta = 0;
        while (beta.f_ConsultaArquivos("BETA", "", "*", 0, 0, 6, 0, 0, false, 0, false, 0, "", 0, 0,
                                       6, false, 0, false, 0, 0) == rc::ok) {
            ++held[beta.NomeArquivo];
            if (!beta.Continua) {
                break;
            }
        }
        return held;
    }

    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<DemoAgents> demo;
    std::map<std::string, std::string> sha;
};

TEST_F(CrashTest, KillsInsideActivationsLoseDuplicateCorruptAndStrandNothing) {
    demo->start_sender();
    demo->start_receiver();

    // Each kill waits for its own moment: a send under way (sender, service) or a reception
    // under way (receiver, service), after a few of them went through, and lands a few
    // milliseconds into it. An agent's first activation comes one timer turn (10 s) after its
    // start, so each kill costs about a turn.
    struct Kill {
        int target; // 0 sender, 1 receiver, 2 service
        bool sending;
    };
    const std::vector<Kill> kills{{2, true}, {1, false}, {0, true}, {2, false}};
    std::mt19937 gen(7);
    int landed = 0;
    for (const Kill& k : kills) {
        const std::string log = k.sending ? demo->sender_log() : demo->receiver_log();
        const int times = 1 + static_cast<int>(gen() % 40);
        if (!in_flight(log, size_of(log),
                       k.sending ? "-- Adiciona arquivo: " : "A receber: ", times)) {
            break; // nothing left in flight: everything went before the kills ran out
        }
        std::this_thread::sleep_for(milliseconds(gen() % 40));
        kill_and_restart(k.target);
        ++landed;
    }
    EXPECT_EQ(landed, static_cast<int>(kills.size())) << "kills landed inside activations";

    const std::size_t total = sha.size();
    const bool settled = eventually(
        [&] { return names_in(demo->outbox()).empty() && names_in(demo->inbox()).size() >= total; },
        seconds(150));
    EXPECT_TRUE(settled) << names_in(demo->outbox()).size() << " still to send, "
                         << names_in(demo->inbox()).size() << " of " << total << " received";
    EXPECT_TRUE(demo->sender().running()) << "the sender ended by itself";
    EXPECT_TRUE(demo->receiver().running()) << "the receiver ended by itself";
    // Stopped as the service manager stops them.
    for (platform::ChildProcess* agent : {&demo->sender(), &demo->receiver()}) {
        ::kill(agent->pid(), SIGTERM);
    }
    EXPECT_TRUE(demo->sender().wait_for(seconds(60)));
    EXPECT_TRUE(demo->receiver().wait_for(seconds(60)));

    int lost = 0, duplicated = 0, corrupted = 0, stuck = 0, without_line = 0;
    const std::vector<std::string> received = names_in(demo->inbox());
    for (const std::string& name : received) {
        if (sha.count(name) == 0) {
            ++duplicated; // a numbered second copy, or anything else that was never sent
            ADD_FAILURE() << "unexpected file " << name;
        }
    }
    const std::string sender_log = read_file(demo->sender_log());
    for (const auto& [name, digest] : sha) {
        const std::string arrived = demo->inbox() + name;
        if (!fs::exists(arrived)) {
            ++lost;
            ADD_FAILURE() << "lost " << name;
        } else if (sha256_of(arrived) != digest) {
            ++corrupted;
            ADD_FAILURE() << "corrupted " << name;
        }
        if (fs::exists(demo->outbox() + name) || !fs::exists(demo->sent() + name)) {
            ++stuck;
            ADD_FAILURE() << "not moved out of the upload folder " << name;
        }
        if (sender_log.find("==> Envio OK: " + demo->outbox() + name + ". ") == std::string::npos) {
            ++without_line;
            ADD_FAILURE() << "no Envio OK line for " << name;
        }
    }
    for (const auto& [name, copies] : held_for_beta()) {
        if (copies > 1) {
            duplicated += copies - 1;
            ADD_FAILURE() << name << " held " << copies << " times by the service";
        }
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(duplicated, 0);
    EXPECT_EQ(corrupted, 0);
    EXPECT_EQ(stuck, 0);
    EXPECT_EQ(without_line, 0);
}

} // namespace
} // namespace qorvex::test
