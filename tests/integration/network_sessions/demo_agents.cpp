/*
 * Sets up and drives two agent processes for the tests, and gives the tests two ways to check the
 * outcome. The constructor has to succeed first, since starting and stopping use the folder tree
 * it has the script write. Stopping goes through a file in that tree, while the destructor ends
 * whatever still runs. The listing and the file comparison keep no state between calls.
 */
#include "demo_agents.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "server_fixture.h"
#include "shared/ini.h"

namespace qorvex::test {

DemoAgents::DemoAgents(int port, int slots) : demo_(dir_.file("demo")) {
    const Shared& s = shared();
    // The passwords go in on standard input, as the demo hands them over.
    const std::string command =
        "printf 'senha-ana\\nsenha-beta\\n' | QORVEX_BIN_DIR='" + std::string(QORVEX_BIN_DIR) +
        "' '" + QORVEX_SOURCE_DIR +
        "/scripts/demo.sh' --config-only \"$0\" \"$1\" \"$2\" ACME ana beta \"$3\"";
    // After "-c" and the command, the shell takes the next arguments as $0 to $3: folder, port,
    // certificate, slots.
    const platform::CapturedRun run = platform::run_capture(
        {"/bin/sh", "-c", command, demo_, std::to_string(port != 0 ? port : s.server->port()),
         s.cert.cert_file, std::to_string(slots)},
        std::chrono::seconds(30), 65536, true);
    EXPECT_TRUE(run.finished && run.status.code == 0) << run.output;
}

DemoAgents::~DemoAgents() {
    for (auto* agent : {&sender_, &receiver_}) {
        if (agent->running()) {
            agent->terminate();
        }
    }
}

void DemoAgents::start(platform::ChildProcess& agent, const std::string& side) {
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_EQ(platform::start_process({demo_ + "/" + side + "/bin/qorvex", "/EXEC"}, {}, agent), 0);
}

void DemoAgents::start_sender() {
    start(sender_, "envia");
}

void DemoAgents::start_receiver() {
    start(receiver_, "recebe");
}

bool DemoAgents::stop(platform::ChildProcess& agent, const std::string& side) {
    // False after the wait means the agent still runs and is left to the destructor.
    f_GravaIni(demo_ + "/" + side + "/data/RunSvAGT.ini", "Executar", "Finalizar", "SIM");
    // The request is read every 5 s and a running activation ends first; on a machine loaded
    // by the other tests that has taken over 30 s.
    return agent.wait_for(std::chrono::seconds(120));
}

std::vector<std::pair<std::int64_t, std::string>> waiting_for_beta(const std::string& mask) {
    quorvanel::TCustomQuorvanelApi beta;
    EXPECT_EQ(logon(beta, "beta"), 0);
    std::vector<std::pair<std::int64_t, std::string>> found;
    beta.IdConsulta = 0;
    while (beta.f_ConsultaArquivos("BETA", "", mask, 0, 2, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                   false, 0, false, 0, 0) == 0) {
        found.emplace_back(beta.IsnArquivo, beta.NomeArquivo);
        // Checked after the entry is stored, so the last one is kept; a nonzero code ends the
        // listing too.
        if (!beta.Continua) {
            break;
        }
    }
    return found;
}

bool same_content(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    if (!fa || !fb) {
        return false;
    }
    std::vector<char> ba(1 << 20);
    std::vector<char> bb(1 << 20);
    // A 300000-byte file ends in one pass; one of exactly 1 MiB needs a second, which reads 0
    // bytes and sets eof.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() ||
            !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) {
            return false;
        }
    }
    // A read error stops the loop without eof, so it gives false.
    return fa.eof() && fb.eof();
}

} // namespace qorvex::test
