// Nothing lost on the way down: the real agent receives a 200 MiB file from a quorvaneld of the
// test's own, and is killed (SIGKILL) in the middle; separately, the server is killed in the
// middle and brought back. After the restart the file is in the input folder once, whole, and
// nothing half-written is left there.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demo_agents.h"
#include "download_checks.h"
#include "platform/process.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "service_agent.h"
#include "shared/ini.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using namespace std::chrono_literals;

constexpr std::int64_t kTamanho = 200LL * 1024 * 1024;

// The size of the reception temporary in the folder, 0 when there is none.
std::int64_t temporary_size(const fs::path& folder) {
    for (const auto& name : names_in(folder)) {
        if (quorvanel::is_reception_temporary_name(name)) {
            std::error_code ec;
            const auto size = fs::file_size(folder / name, ec);
            return ec ? 0 : static_cast<std::int64_t>(size);
        }
    }
    return 0;
}

// Writes size bytes of a repeating pattern broken by the position, so a misplaced block shows.
void write_big(const fs::path& path, std::int64_t size) {
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::int64_t done = 0; done < size; done += static_cast<std::int64_t>(block.size())) {
        for (std::size_t i = 0; i < block.size(); i += 4096) {
            const auto mark = std::to_string(done + static_cast<std::int64_t>(i));
            block.replace(i, mark.size(), mark);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// A server, a 200 MiB file from ANA to CARLA on it, and an agent whose task T1 receives CARLA's
// files into "in".
class DownloadKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& shared = qorvex::test::shared();
        fs::create_directories(dir.path() / "srv");
        qorvex::test::create_accounts(dir.path() / "srv", dir.path());
        server = std::make_unique<qorvex::test::ServerProcess>(dir.path() / "srv", shared.cert);
        ASSERT_TRUE(server->start());
        const std::string carla_cfg =
            qorvex::test::client_config(dir.path(), "carla", server->port(), shared.cert);
        const std::string ana_cfg =
            qorvex::test::client_config(dir.path(), "ana", server->port(), shared.cert);

        original = dir.path() / "big.bin";
        write_big(original, kTamanho);
        quorvanel::TCustomQuorvanelApi ana;
        ana.ArqConfigPadrao = ana_cfg;
        ana.NomeModulo = "tests";
        ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
        ASSERT_EQ(ana.f_AdicionaArquivo(original.string(), "grande", "", "CARLA", 0, "", "", false,
                                        false, 0, 0),
                  rc::ok);

        agent = std::make_unique<ServiceAgent>(dir.path() / "agent", carla_cfg, "carla",
                                               std::initializer_list<int>{0});
        data = agent->data();
        t_CfgTarefaEspecifica task;
        task.v_ExecutarRxQuorvanel = true;
        task.v_DiretorioDecifrados = input().string();
        task.v_UsarSubpastaTarefaDn = sbtNao;
        task.v_FiltroDestino = "CARLA";
        task.v_FiltroStatusDest = 2;
        task.v_FiltroFlagData = 6;
        task.v_FiltroFlagDataExclusao = 6;
        ASSERT_TRUE(agent->add_task("T1", task));
    }

    fs::path input() const { return dir.path() / "in"; }

    void start_agent() { ASSERT_TRUE(agent->start()); }

    // Waits until part of the file (but not all of it) has arrived in the temporary.
    void wait_for_half() {
        ASSERT_TRUE(
            qorvex::test::eventually([&] { return temporary_size(input()) > kTamanho / 8; }, 90s))
            << "the reception did not start";
        ASSERT_FALSE(fs::exists(input() / "big.bin")) << "too fast to interrupt";
    }

    // After the interruption: the file arrives whole, once, with nothing else beside it.
    void expect_received_once() {
        ASSERT_TRUE(qorvex::test::eventually([&] { return fs::exists(input() / "big.bin"); }, 120s))
            << qorvex::test::read_file((data / "Erros.log").string());
        // One more cycle finds nothing more to receive.
        std::this_thread::sleep_for(12s);
        EXPECT_EQ(names_in(input()), std::vector<std::string>{"big.bin"});
        EXPECT_TRUE(qorvex::test::same_content(original.string(), (input() / "big.bin").string()));
        EXPECT_EQ(count(qorvex::test::read_file((data / "Eventos0.log").string()),
                        "==> Recepção/Decifração " + (input() / "big.bin").string() + " Ok."),
                  1);
        agent->child().terminate(10s);
    }

    qorvex::test::TempDir dir;
    std::unique_ptr<qorvex::test::ServerProcess> server;
    fs::path original;
    fs::path data;
    std::unique_ptr<ServiceAgent> agent;
};

TEST_F(DownloadKillTest, AgentKilledInTheMiddleReceivesTheFileOnceAfterARestart) {
    start_agent();
    wait_for_half();
    ::kill(agent->child().pid(), SIGKILL);
    ASSERT_TRUE(agent->child().wait_for(10s));
    EXPECT_FALSE(fs::exists(input() / "big.bin"));

    start_agent();
    expect_received_once();
    EXPECT_TRUE(qorvex::test::read_file((data / "Eventos0.log").string())
                    .find("Removido temporário de recepção interrompida: ") != std::string::npos);
}

TEST_F(DownloadKillTest, ServerKilledInTheMiddleTheFileArrivesOnceItIsBack) {
    start_agent();
    wait_for_half();
    server->kill_now();
    ASSERT_TRUE(qorvex::test::eventually([&] { return temporary_size(input()) == 0; }, 60s))
        << "the interrupted reception left its temporary";
    EXPECT_FALSE(fs::exists(input() / "big.bin"));
    EXPECT_TRUE(qorvex::test::eventually(
        [&] {
            return has(qorvex::test::read_file((data / "Erros.log").string()),
                       " ao obter arquivo big.bin (");
        },
        30s))
        << "the failed reception is reported";
    ASSERT_TRUE(server->start());
    expect_received_once();
}

} // namespace
} // namespace qorvex::agent::test
