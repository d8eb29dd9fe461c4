// One agent per data folder: a second one without "/M" is refused before it touches the folder.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/stop_signals.h"
#include "shared/ini.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

std::string stop_request(const AgentProcess& agent) {
    return f_LerIni(agent.run_control(), "Executar", "Finalizar", "");
}

void stop(AgentProcess& agent) {
    ASSERT_EQ(platform::send_stop_signal(agent.child().pid()), 0);
    EXPECT_TRUE(agent.ended_within(seconds(20)));
}

TEST(AgentOnePerFolder, ASecondAgentIsRefusedNamingTheFirstUnlessSlashMAllowsIt) {
    AgentProcess first;
    first.start({"/EXEC"});
    ASSERT_TRUE(eventually([&] { return stop_request(first) == "NÃO"; }, seconds(10)));
    // The start clears the requests more than once; its main loop signalling comes after the
    // last, so a request written from then on is one the first agent keeps.
    ASSERT_TRUE(eventually(
        [&] { return !f_LerIni(first.monitor(), "Monitor", "GetTickCount", "").empty(); },
        seconds(20)));

    // A second one on the same folder, in each mode that runs: the service and "/EXEC".
    f_GravaIni(first.run_control(), "Executar", "Finalizar", "pedido");
    AgentProcess second;
    second.set_data_folder(first.data());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/EXEC"}, std::vector<std::string>{}}) {
        const platform::CapturedRun run = run_for_errors([&] {
            std::vector<std::string> words{second.program()};
            words.insert(words.end(), arguments.begin(), arguments.end());
            return words;
        }());
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status.code, 1);
        EXPECT_NE(run.output.find("qorvex: Outro agente já está em execução na pasta de dados " +
                                  first.data() + " (processo " +
                                  std::to_string(first.child().pid()) + ", /EXEC, desde "),
                  std::string::npos)
            << run.output;
        // It ended before clearing the requests of the folder, which are the first one's.
        EXPECT_EQ(stop_request(first), "pedido");
    }
    f_GravaIni(first.run_control(), "Executar", "Finalizar", "NÃO");

    // "/M" allows several.
    second.start({"/EXEC", "/M"});
    EXPECT_FALSE(second.ended_within(seconds(3))) << "the agent with /M was refused";
    stop(second);

    // The claim ends with the process, however it ends.
    ::kill(first.child().pid(), SIGKILL);
    ASSERT_TRUE(first.ended_within(seconds(10)));
    AgentProcess third;
    third.set_data_folder(first.data());
    third.start({"/EXEC"});
    EXPECT_FALSE(third.ended_within(seconds(3))) << "the folder stayed claimed after a SIGKILL";
    stop(third);
}

TEST(AgentOnePerFolder, ALinkInPlaceOfTheLockFileIsRefused) {
    AgentProcess agent;
    std::filesystem::create_directories(agent.data());
    const std::string target = agent.file("elsewhere");
    std::filesystem::create_symlink(target, agent.data() + "Qorvex.lck");
    const platform::CapturedRun run = run_for_errors({agent.program(), "/EXEC"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 1);
    EXPECT_NE(run.output.find("Arquivo de bloqueio inválido: " + agent.data() + "Qorvex.lck"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace
} // namespace qorvex::test
