// A service that stops dead in the middle of a transfer (SIGSTOP: the connection stays up, nothing
// moves): the control gives up once nothing has moved for its inactivity limit (TempoInatividade),
// while the stall lasts, and reports a broken connection, which the sessions try again.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "shared/ini.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using std::chrono::seconds;

// Longer than the limit by far, so a control that honours it fails while the service is stopped,
// and one that does not finishes its transfer once it is continued.
constexpr seconds kStall{8};

class StallTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = own_server(dir.path());
        ASSERT_TRUE(server->start());
        big = dir.file("PARADO.BIN");
        write_file(big, "");
    }
    void TearDown() override {
        if (server) {
            ::kill(server->pid(), SIGCONT);
        }
    }

    // A control of user with a limit of two seconds: short beside the stall, long beside a logon
    // on a busy machine, which moves nothing while the password is checked.
    void logon(quorvanel::TCustomQuorvanelApi& api, const std::string& user) {
        api.ArqConfigPadrao = client_config(dir.path(), user, server->port(), shared().cert);
        f_GravaIni(api.ArqConfigPadrao, "Conexao", "TempoInatividade", "2");
        api.NomeModulo = "tests";
        ASSERT_EQ(api.f_AbreSessao("ACME", user, "senha-" + user), rc::ok);
    }

    // Stops the service at the transfer's first progress report and continues it kStall later.
    void stop_on_progress(quorvanel::TCustomQuorvanelApi& api) {
        api.OnProgressMessage = [this](quorvanel::TQuorvanelAPIX&, const std::string&) {
            if (!stopped.exchange(true)) {
                ::kill(server->pid(), SIGSTOP);
                resume = std::async(std::launch::async, [this] {
                    std::this_thread::sleep_for(kStall);
                    ::kill(server->pid(), SIGCONT);
                });
            }
        };
    }

    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    std::string big;
    std::atomic<bool> stopped{false};
    std::future<void> resume;
};

TEST_F(StallTest, AnUploadIntoAStoppedServiceEndsAsABrokenConnection) {
    fs::resize_file(big, 512LL << 20);
    quorvanel::TCustomQuorvanelApi ana;
    logon(ana, "ana");
    stop_on_progress(ana);

    EXPECT_EQ(ana.f_AdicionaArquivo(big, "", "", "BETA", 0, "", "", false, false, 0, 0),
              rc::network_dropped)
        << ana.UltimaMsgErroTcp;
    EXPECT_TRUE(stopped);
    EXPECT_EQ(resume.wait_for(seconds(0)), std::future_status::timeout)
        << "noticed only after the stall";
}

TEST_F(StallTest, ADownloadFromAStoppedServiceEndsWithinTheLimit) {
    fs::resize_file(big, 512LL << 20);
    quorvanel::TCustomQuorvanelApi ana;
    logon(ana, "ana");
    ASSERT_EQ(ana.f_AdicionaArquivo(big, "", "", "BETA", 0, "", "", false, false, 0, 0), rc::ok);
    const std::int64_t isn = ana.IsnArquivo;
    quorvanel::TCustomQuorvanelApi beta;
    logon(beta, "beta");
    stop_on_progress(beta);
    fs::create_directories(dir.file("beta"));

    EXPECT_EQ(beta.f_ObtemArquivo(isn, dir.file("beta")), rc::network_dropped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(resume.wait_for(seconds(0)), std::future_status::timeout)
        << "noticed only after the stall";
}

} // namespace
} // namespace qorvex::test
