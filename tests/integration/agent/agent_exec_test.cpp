// The agent run as "/EXEC" and as a service, observed from outside through its files.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/stop_signals.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"

namespace qorvex::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The first activity signal comes 9 s after the timers start (10 s for the service).
constexpr seconds kFirstSignal{20};
// A stop request is seen at the next 5 s check.
constexpr seconds kStopSeen{12};

std::string value(const std::string& file, const std::string& section, const std::string& key) {
    return f_LerIni(file, section, key, "");
}

std::int64_t tick_in(const std::string& file, const std::string& section, const std::string& key) {
    return parse_int64(value(file, section, key)).value_or(0);
}

void expect_clean_exit(AgentProcess& agent, seconds limit) {
    ASSERT_TRUE(agent.ended_within(limit)) << "the agent did not stop";
    EXPECT_FALSE(agent.child().status().signaled);
    EXPECT_EQ(agent.child().status().code, 0);
    // The controller's end marks the agent as stopped in the general file.
    EXPECT_EQ(value(agent.general(), "Monitor", "GetTickCount"), "0");
    EXPECT_EQ(value(agent.general(), "Monitor", "Sinalizacao"), "0");
}

TEST(AgentExec, StaleStopIsVoidActivityAdvancesAndARunRequestStopsIt) {
    AgentProcess agent;
    std::filesystem::create_directories(agent.data());
    f_GravaIni(agent.run_control(), "Executar", "Finalizar", "SIM");
    agent.start({"/EXEC"});
    ASSERT_TRUE(eventually(
        [&] { return value(agent.run_control(), "Executar", "Finalizar") == "NÃO"; }, seconds(10)));
    // The version in use is written just after the stale request is cleared.
    EXPECT_TRUE(eventually([&] { return !value(agent.general(), "qorvex", "VersaoEmUso").empty(); },
                           seconds(5)));

    // The first signal: the same tick in the three records, the run-control file written last.
    ASSERT_TRUE(eventually(
        [&] { return tick_in(agent.run_control(), "Executar", "ColetaTempoAtividade") > 0; },
        kFirstSignal));
    EXPECT_FALSE(agent.child().wait_for(milliseconds(0))) << "a stale request stopped the agent";
    const std::int64_t first = tick_in(agent.monitor(), "Monitor", "GetTickCount");
    EXPECT_EQ(tick_in(agent.general(), "Monitor", "GetTickCount"), first);
    EXPECT_EQ(tick_in(agent.run_control(), "Executar", "ColetaTempoAtividade"), first);
    EXPECT_LE(first, static_cast<std::int64_t>(platform::tick32()));
    // The next one advances.
    ASSERT_TRUE(eventually(
        [&] { return tick_in(agent.monitor(), "Monitor", "GetTickCount") > first; }, seconds(15)));

    f_GravaIni(agent.run_control(), "Executar", "Finalizar", "SIM");
    expect_clean_exit(agent, kStopSeen);
}

TEST(AgentExec, InstanceUsesItsOwnSectionAndStopsOnItsOwnRequest) {
    AgentProcess agent;
    agent.start({"/EXEC", "/A3"});
    ASSERT_TRUE(eventually(
        [&] { return tick_in(agent.run_control(), "Executar3", "ColetaTempoAtividade") > 0; },
        kFirstSignal));
    EXPECT_EQ(value(agent.run_control(), "Executar", "ColetaTempoAtividade"), "");
    EXPECT_EQ(value(agent.run_control(), "Executar3", "Finalizar"), "NÃO");

    f_GravaIni(agent.run_control(), "Executar2", "Finalizar", "SIM"); // another instance's
    EXPECT_FALSE(agent.ended_within(seconds(6)));
    f_GravaIni(agent.run_control(), "Executar3", "Finalizar", "SIM");
    expect_clean_exit(agent, kStopSeen);
}

TEST(AgentExec, ServiceRequestWaitsForItsStopTime) {
    AgentProcess agent;
    agent.start({"/RUN"});
    // Start-up clears the stop requests twice (the controller, then the program once its
    // run-control file is settled); a request counts for sure only once the timers run.
    ASSERT_TRUE(eventually([&] { return tick_in(agent.monitor(), "Monitor", "GetTickCount") > 0; },
                           kFirstSignal));
    EXPECT_EQ(value(agent.run_control(), "Servico", "Finalizar"), "NÃO");
    f_GravaIni(agent.run_control(), "Servico", "Finalizar", "SIM");
    EXPECT_FALSE(agent.ended_within(seconds(7))) << "stopped without \"EncerrarEm\"";

    const std::uint64_t past = platform::tick_ms() - 10000;
    f_GravaIni(agent.run_control(), "Servico", "EncerrarEm", std::to_string(past));
    expect_clean_exit(agent, kStopSeen);
}

TEST(AgentExec, WithoutCollectionTheRunControlGetsNoActivity) {
    AgentProcess agent;
    agent.start({"/EXEC", "/-A"});
    ASSERT_TRUE(eventually([&] { return tick_in(agent.monitor(), "Monitor", "GetTickCount") > 0; },
                           kFirstSignal));
    EXPECT_EQ(value(agent.run_control(), "Executar", "ColetaTempoAtividade"), "");
    f_GravaIni(agent.run_control(), "Executar", "Finalizar", "SIM");
    expect_clean_exit(agent, kStopSeen);
}

TEST(AgentService, StopSignalEndsTheServiceCleanly) {
    AgentProcess agent;
    agent.start({});
    ASSERT_TRUE(eventually([&] { return tick_in(agent.monitor(), "Monitor", "GetTickCount") > 0; },
                           kFirstSignal));
    // The service ignores run-control requests: the service manager stops it.
    f_GravaIni(agent.run_control(), "Executar", "Finalizar", "SIM");
    EXPECT_FALSE(agent.ended_within(seconds(6)));
    ASSERT_EQ(platform::send_stop_signal(agent.child().pid()), 0);
    expect_clean_exit(agent, seconds(10));
}

TEST(AgentStartUp, ADataFolderThatCannotBeCreatedEndsWithOneLine) {
    AgentProcess agent;
    f_GravaIni(agent.file("blocker"), "x", "y", "z");
    agent.set_data_folder(agent.file("blocker") + "/data");
    const platform::CapturedRun run = run_for_errors({agent.program(), "/EXEC"});
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.status.code, 0);
    ASSERT_FALSE(run.output.empty());
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_NE(run.output.find("Sem permissão para criar " + agent.data()), std::string::npos)
        << run.output;
}

} // namespace
} // namespace qorvex::test
