// "qorvex status" against a real agent and against status roots in the states an operator meets.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// The exit statuses the command documents.
constexpr int kAllRunning = 0;
constexpr int kAgentDead = 1;
constexpr int kKindFailing = 2;
constexpr int kCannotRead = 3;

platform::CapturedRun status_of(const AgentProcess& agent, const std::string& folder,
                                bool json = false) {
    std::vector<std::string> words = {agent.program(), "status"};
    if (json) {
        words.emplace_back("--json");
    }
    if (!folder.empty()) {
        words.push_back(folder);
    }
    return platform::run_capture(words, seconds(60), 65536);
}

nlohmann::json json_status(const AgentProcess& agent, int expected_code) {
    const platform::CapturedRun run = status_of(agent, agent.data(), true);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, expected_code) << run.output;
    return nlohmann::json::parse(run.output);
}

TEST(AgentStatus, RunningAgentIsAliveAndAKilledOneIsDead) {
    AgentProcess agent;
    std::filesystem::create_directories(agent.data());
    agent.start({"/EXEC"});
    ASSERT_TRUE(agent.ticking_within(seconds(20)));

    // Without a folder, the one the start-up rules choose (the agent's own here).
    const platform::CapturedRun text = status_of(agent, "");
    ASSERT_TRUE(text.finished);
    EXPECT_EQ(text.status.code, kAllRunning) << text.output;
    EXPECT_NE(text.output.find("Agente: ativo"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Serviço Qorvex_Srvc: "), std::string::npos) << text.output;

    const nlohmann::json alive = json_status(agent, kAllRunning);
    EXPECT_TRUE(alive.at("agente_ativo").get<bool>());
    ASSERT_EQ(alive.at("tipos").size(), 8U);
    // The general file's defaults: network downloads on, generic uploads off.
    EXPECT_EQ(alive.at("tipos")[0].at("tipo"), "TrEntrad");
    EXPECT_TRUE(alive.at("tipos")[0].at("ligado").get<bool>());
    EXPECT_FALSE(alive.at("tipos")[2].at("ligado").get<bool>());

    ASSERT_EQ(::kill(agent.child().pid(), SIGKILL), 0);
    ASSERT_TRUE(agent.ended_within(seconds(10)));
    // The tick the killed agent left, aged past the liveness limit instead of waiting for it.
    agent.age_last_tick(16000);

    const platform::CapturedRun dead = status_of(agent, agent.data());
    ASSERT_TRUE(dead.finished);
    EXPECT_EQ(dead.status.code, kAgentDead) << dead.output;
    EXPECT_NE(dead.output.find("Agente: inativo"), std::string::npos) << dead.output;
    EXPECT_FALSE(json_status(agent, kAgentDead).at("agente_ativo").get<bool>());
}

TEST(AgentStatus, ExitStatusTellsFailingFromUnreadable) {
    AgentProcess agent;
    const std::string root = agent.data() + "Qorvex.fms/";
    std::filesystem::create_directories(root + "TrComand.tty");
    f_GravaIni(agent.general(), "TrataArquivosQuorvanel", "AtivarComandos", "SIM");
    f_GravaIni(root + "TrComand.tty/Status.ini", "Status", "StatusBar",
               "!!! Exceção p_InicializaTratador (Processa arquivos de COMANDOS):disco cheio");
    f_GravaIni(root + "TrComand.tty/Status.ini", "Status", "Sinalizacao", "0");
    f_GravaIni(agent.monitor(), "Monitor", "GetTickCount", std::to_string(platform::tick_ms()));

    const nlohmann::json failing = json_status(agent, kKindFailing);
    const nlohmann::json& commands = failing.at("tipos")[3];
    EXPECT_EQ(commands.at("tipo"), "TrComand");
    EXPECT_TRUE(commands.at("ligado").get<bool>());
    EXPECT_TRUE(commands.at("falhando").get<bool>());
    EXPECT_FALSE(commands.at("executando").get<bool>());
    EXPECT_NE(commands.at("status").get<std::string>().find("disco cheio"), std::string::npos);
    EXPECT_FALSE(failing.at("tipos")[0].at("falhando").get<bool>());

    // The same error on a kind switched off is no failure.
    f_GravaIni(agent.general(), "TrataArquivosQuorvanel", "AtivarComandos", "NÃO");
    EXPECT_FALSE(json_status(agent, kAllRunning).at("tipos")[3].at("falhando").get<bool>());

    // A monitoring file that is not a regular file, and a data folder that does not exist.
    std::filesystem::remove(agent.monitor());
    std::filesystem::create_directory(agent.monitor());
    for (const std::string& folder : {agent.data(), agent.file("nowhere/")}) {
        const platform::CapturedRun run = status_of(agent, folder);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status.code, kCannotRead) << folder << "\n" << run.output;
        EXPECT_FALSE(std::filesystem::exists(agent.file("nowhere")));
    }
}

} // namespace
} // namespace qorvex::test
