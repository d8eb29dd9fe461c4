// "qorvex status" against a real agent and against status roots in the states an operator meets.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "shared/history/history_time.h"
#include "shared/history/history_writer.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"
#include "support/file_text.h"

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

// The transfers under way come from the progress files, and each kind's figures of today from
// the transfer history; neither alters the exit status.
TEST(AgentStatus, TransfersUnderWayAndTodaysFiguresPerKind) {
    AgentProcess agent;
    const std::string root = agent.data() + "Qorvex.fms/";
    std::filesystem::create_directories(root + "TrUplEsp.tty");
    f_GravaIni(root + "TrUplEsp.tty/Status.ini", "Status", "Sinalizacao", "1");
    f_GravaIni(agent.monitor(), "Monitor", "GetTickCount", std::to_string(platform::tick_ms()));
    const auto progress = [&](const std::string& folder, const std::string& name,
                              const std::string& op, const std::string& file) {
        std::filesystem::create_directories(root + folder);
        write_text(root + folder + name, "[Progresso]\r\nTr=x\r\nISN=77\r\nArquivo=" + file +
                                             "\r\nTamanho=1000\r\nTransferido=250\r\nOp=" + op +
                                             "\r\n");
    };
    progress("Progresso/Uploads/", "a.PFT", "Transferindo", "grande.bin");
    progress("Progresso/Uploads/", "b.PFT", "Finalizado", "pronto.bin");
    progress("Progresso/Downloads/", "c.PFT", "Transferindo", "chegando.xml");
    std::filesystem::create_symlink(root + "Progresso/Uploads/a.PFT",
                                    root + "Progresso/Uploads/link.PFT");

    history::HistoryWriter writer;
    ASSERT_TRUE(writer.open(history::history_path(agent.data())));
    const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    const std::int64_t today = *history::parse_when("today", now_ms);
    struct Row {
        std::int64_t time_ms;
        const char* op;
        int code;
    };
    for (const Row& row :
         {Row{now_ms, "upload", 0}, Row{today, "upload", 0}, Row{now_ms, "upload", 31},
          Row{now_ms, "mark", 0}, Row{today - 1, "upload", 0}}) {
        history::HistoryRecord r;
        r.time_ms = row.time_ms;
        r.kind = "TrUplEsp";
        r.op = row.op;
        r.file = "/saida/f";
        r.size = 100;
        r.code = row.code;
        ASSERT_TRUE(writer.add(r));
    }

    const nlohmann::json status = json_status(agent, kAllRunning);
    const nlohmann::json& transfers = status.at("transferencias");
    ASSERT_EQ(transfers.size(), 2U) << status.dump(1);
    std::set<std::string> files;
    for (const auto& t : transfers) {
        files.insert(t.at("arquivo").get<std::string>());
    }
    EXPECT_EQ(files, (std::set<std::string>{"grande.bin", "chegando.xml"}));
    const nlohmann::json& uploads = status.at("tipos")[1];
    ASSERT_EQ(uploads.at("tipo"), "TrUplEsp");
    ASSERT_EQ(uploads.at("em_andamento").size(), 1U) << "the one sending kind running";
    EXPECT_EQ(uploads.at("em_andamento")[0].at("arquivo"), "grande.bin");
    EXPECT_EQ(uploads.at("em_andamento")[0].at("transferido"), 250);
    EXPECT_EQ(uploads.at("em_andamento")[0].at("tamanho"), 1000);
    EXPECT_TRUE(status.at("tipos")[0].at("em_andamento").empty())
        << "no receiving kind runs: a reception is not put on one of them";
    EXPECT_EQ(uploads.at("hoje").at("arquivos"), 2);
    EXPECT_EQ(uploads.at("hoje").at("bytes"), 200);
    EXPECT_EQ(uploads.at("hoje").at("erros"), 1);
    EXPECT_EQ(status.at("tipos")[0].at("hoje").at("arquivos"), 0);
    EXPECT_EQ(status.at("erro_historico"), "");

    const platform::CapturedRun text = status_of(agent, agent.data());
    EXPECT_NE(text.output.find("TrUplEsp: ligado"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("hoje 2 arquivo(s), 200 bytes, 1 erro(s), arquivo atual grande.bin "
                               "250/1000 bytes (25.0%)"),
              std::string::npos)
        << text.output;
}

} // namespace
} // namespace qorvex::test
