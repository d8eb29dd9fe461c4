// A 200 MiB upload broken off in the middle, once by killing the sending agent (SIGKILL) and once
// by killing the service: nothing half-sent is offered to the receiver, the local file stays
// until the service has it whole, and after the restart it arrives exactly once.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demo_agents.h"
#include "quorvanel/quorvanel_api.h"
#include "server_fixture.h"
#include "support/eventually.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr std::size_t kMiB = 1 << 20;

void write_big(const std::string& path, std::size_t mib) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 gen(mib);
    std::vector<std::uint64_t> block(kMiB / sizeof(std::uint64_t));
    for (std::size_t i = 0; i < mib; ++i) {
        for (auto& word : block) {
            word = gen();
        }
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(kMiB));
    }
}

bool log_has(const std::string& file, const std::string& part) {
    return read_file(file).find(part) != std::string::npos;
}

class UploadsKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        name = "grande-" + std::to_string(std::random_device{}()) + ".bin";
        const std::string ready = demo.folder() + "/" + name;
        write_big(ready, 200);
        fs::rename(ready, demo.outbox() + name);
        demo.start_sender();
        // The transfer is under way once the control was asked to add the file. The service is
        // paused there, so the upload is still in flight whatever the machine's speed (on an
        // idle machine 200 MiB cross loopback in a few hundred milliseconds).
        ASSERT_TRUE(eventually(
            [&] { return log_has(demo.sender_log(), "-- Adiciona arquivo: " + demo.outbox()); },
            seconds(90)));
        ASSERT_EQ(::kill(shared().server->pid(), SIGSTOP), 0);
        paused = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    void TearDown() override { resume_service(); }

    void resume_service() {
        if (paused) {
            ::kill(shared().server->pid(), SIGCONT);
            paused = false;
        }
    }

    // Nothing visible to the receiver, and the local file still whole in the upload folder.
    void expect_nothing_half_sent() {
        EXPECT_TRUE(waiting_for_beta(name).empty());
        EXPECT_EQ(fs::file_size(demo.outbox() + name), 200 * kMiB);
    }

    // After the restart: sent once, moved out, and BETA receives exactly the same bytes.
    void expect_sent_once() {
        ASSERT_TRUE(eventually([&] { return fs::exists(demo.sent() + name); }, seconds(120)))
            << read_file(demo.sender_log());
        EXPECT_FALSE(fs::exists(demo.outbox() + name));
        const auto waiting = waiting_for_beta(name);
        ASSERT_EQ(waiting.size(), 1U);
        quorvanel::TCustomQuorvanelApi beta;
        ASSERT_EQ(logon(beta, "beta"), 0);
        const std::string folder = demo.folder() + "/beta";
        fs::create_directories(folder);
        ASSERT_EQ(beta.f_ObtemArquivo(waiting[0].first, folder), 0);
        EXPECT_TRUE(same_content(folder + "/" + name, demo.sent() + name));
        EXPECT_TRUE(waiting_for_beta(name).empty());
        EXPECT_TRUE(demo.stop_sender());
    }

    DemoAgents demo;
    std::string name;
    bool paused = false;
};

TEST_F(UploadsKillTest, AKilledAgentSendsTheFileOnceAfterItsRestart) {
    ASSERT_EQ(::kill(demo.sender().pid(), SIGKILL), 0);
    ASSERT_TRUE(demo.sender().wait_for(seconds(10)));
    resume_service();
    expect_nothing_half_sent();

    demo.start_sender();
    expect_sent_once();
}

TEST_F(UploadsKillTest, AStoppedServiceGetsTheFileOnceWhenItIsBack) {
    shared().server->kill_now();
    paused = false;
    // The send (and its second attempt) fails; the file waits for the next activation.
    ASSERT_TRUE(
        eventually([&] { return log_has(demo.error_log(), "no envio de " + demo.outbox() + name); },
                   seconds(60)));
    ASSERT_TRUE(shared().server->start());
    expect_nothing_half_sent();

    expect_sent_once();
}

} // namespace
} // namespace qorvex::test
