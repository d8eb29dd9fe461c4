// The real sending agent woken by its sending folder, and the real receiving agent woken by the
// service: the sending agent woken by its sending folder: with the session interval at ten minutes,
// a file moved into the folder is sent at once, a file still held open for writing is left alone
// until it is closed, the agent still stops at once when asked, and with "DespertarComArquivos"
// off the folder waits for the interval again.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "demo_agents.h"
#include "inotify_watches.h"
#include "metrics_scrape.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/free_port.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kDezMinutos = 600000;

void configure_side(const DemoAgents& demo, const std::string& side,
                    const std::function<void(agent::t_CfgMonGenerico&)>& change) {
    agent::AgentConfig config(demo.folder() + "/" + side + "/data/");
    ASSERT_EQ(config.p_CarregaConfiguracaoGenerica(), "");
    agent::t_CfgMonGenerico cfg = *config.v_CfgMonGenerico();
    change(cfg);
    ASSERT_TRUE(config.p_RegravaConfiguracaoGenerica(cfg));
}

class WakeTest : public ::testing::Test {
protected:
    void configure(const std::function<void(agent::t_CfgMonGenerico&)>& change) {
        configure_side(demo, "envia", change);
    }
    // Written beside the folder and moved in whole.
    std::string move_in(const std::string& name, const std::string& content) {
        const std::string ready = demo.folder() + "/" + name;
        write_file(ready, content);
        fs::rename(ready, demo.outbox() + name);
        return demo.outbox() + name;
    }
    bool sent(const std::string& path) const {
        return read_file(demo.sender_log()).find("==> Envio OK: " + path + ". ") !=
               std::string::npos;
    }

    DemoAgents demo;
};

TEST_F(WakeTest, AFileMovedInIsSentAtOnceAndAHeldOneOnlyOnceClosed) {
    // The interval would not come round within the test, nor would the first check of the kind.
    configure([](agent::t_CfgMonGenerico& cfg) { cfg.v_TempoDormeConsulta.fill(kDezMinutos); });
    demo.start_sender();
    ASSERT_TRUE(eventually([&] { return inotify_watches_of(demo.sender().pid()) > 0; }, 30s));

    const std::string held = demo.outbox() + "crescendo.dat";
    const int writer = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "metade", 6), 6);
    const std::string content = random_content(100000, 3);
    const std::string moved = move_in("pedido.xml", content);
    EXPECT_TRUE(eventually([&] { return sent(moved); }, 30s)) << read_file(demo.sender_log());
    // The file is moved after its line is written, never before.
    EXPECT_TRUE(eventually([&] { return read_file(demo.sent() + "pedido.xml") == content; }, 30s));
    EXPECT_FALSE(sent(held)) << "sent while still open for writing";
    EXPECT_TRUE(fs::exists(held));

    ASSERT_EQ(::write(writer, " e fim", 6), 6);
    ::close(writer);
    EXPECT_TRUE(eventually([&] { return sent(held); }, 30s)) << read_file(demo.sender_log());
    EXPECT_TRUE(eventually(
        [&] { return read_file(demo.sent() + "crescendo.dat") == "metade e fim"; }, 30s));

    EXPECT_TRUE(demo.stop_sender());
    EXPECT_FALSE(demo.sender().status().signaled);
    EXPECT_EQ(demo.sender().status().code, 0);
}

TEST_F(WakeTest, SwitchedOffTheFolderWaitsForTheInterval) {
    configure([](agent::t_CfgMonGenerico& cfg) {
        cfg.v_TempoDormeConsulta.fill(kDezMinutos);
        cfg.v_DespertarComArquivos = false;
    });
    demo.start_sender();
    // Past the start, when the watches would be set; a wake would then send within a second.
    std::this_thread::sleep_for(3s);
    const std::string moved = move_in("pedido.xml", random_content(1000, 4));
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(inotify_watches_of(demo.sender().pid()), 0);
    EXPECT_FALSE(sent(moved)) << read_file(demo.sender_log());
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_TRUE(demo.stop_sender());
}

// With both intervals at ten minutes, a file moved into the sending folder reaches the receiving
// folder only through the wakes: the sender's by its folder, the receiver's by its listing
// waiting at the service. A closed window ends the wait, and the receiver still stops at once
// while its listing waits.
TEST(ServiceWake, AFileForTheReceiverArrivesAtOnceAClosedWindowEndsTheWaitAndAStopDoesNotWait) {
    TempDir dir;
    const int metrics_port = free_port();
    // A wait far longer than the stop may take.
    auto server = own_server(dir.path(), {"--metrics", "127.0.0.1:" + std::to_string(metrics_port),
                                          "--listing-wait-seconds", "900"});
    ASSERT_TRUE(server->start()) << server->log();
    const auto waiting = [&] {
        return samples(scrape(metrics_port))["quorvaneld_waiting_listings"];
    };
    DemoAgents demo(server->port());
    for (const char* side : {"envia", "recebe"}) {
        configure_side(demo, side, [](agent::t_CfgMonGenerico& cfg) {
            cfg.v_TempoDormeConsulta.fill(kDezMinutos);
        });
    }
    demo.start_receiver();
    demo.start_sender();
    // Files stored before its first listing keep to the interval: the file goes once it waits.
    ASSERT_TRUE(eventually([&] { return waiting() == 1; }, 60s)) << server->log();
    ASSERT_TRUE(eventually([&] { return inotify_watches_of(demo.sender().pid()) > 0; }, 30s));

    const std::string content = random_content(50000, 8);
    const std::string ready = demo.folder() + "/nota.xml";
    write_file(ready, content);
    fs::rename(ready, demo.outbox() + "nota.xml");
    EXPECT_TRUE(eventually([&] { return fs::exists(demo.inbox() + "nota.xml"); }, 60s))
        << read_file(demo.receiver_log());
    EXPECT_EQ(read_file(demo.inbox() + "nota.xml"), content);

    ASSERT_TRUE(eventually([&] { return waiting() == 1; }, 30s)) << server->log();

    // The kind's window closes (the agent reads its configuration again every 9 s): the wait ends,
    // and comes back once it opens again.
    const auto window = [&](bool open) {
        configure_side(demo, "recebe", [open](agent::t_CfgMonGenerico& cfg) {
            for (auto& day : cfg.v_JanelasAtivacao[0]) {
                day.fill(agent::t_JanHora{open, 0, 59, 0});
            }
        });
    };
    window(false);
    EXPECT_TRUE(eventually([&] { return waiting() == 0; }, 60s)) << server->log();
    window(true);
    ASSERT_TRUE(eventually([&] { return waiting() == 1; }, 60s)) << server->log();
    EXPECT_TRUE(demo.stop_receiver());
    EXPECT_EQ(demo.receiver().status().code, 0);
    EXPECT_TRUE(demo.stop_sender());
}

} // namespace
} // namespace qorvex::test
