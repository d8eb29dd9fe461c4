// "--help" and "--version" on every program of the suite, and what a bare "qorvex" at a shell
// says before it runs.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/process.h"
#include "support/scoped_env.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

struct Program {
    std::vector<std::string> words; // the program's file in the build and its leading words
    std::string name;               // as its usage and version lines name it
};

std::vector<Program> programs() {
    const std::string bin = std::string(QORVEX_BIN_DIR) + "/";
    std::vector<Program> list = {
        {{bin + "qorvex"}, "qorvex"},
        {{bin + "qorvwatch"}, "qorvwatch"},
        {{bin + "quorvaneld"}, "quorvaneld"},
        {{bin + "quorvaneld", "admin"}, "quorvaneld admin"},
    };
    if (std::filesystem::exists(bin + "qorvex-config")) {
        list.push_back({{bin + "qorvex-config"}, "qorvex-config"});
    }
    return list;
}

platform::CapturedRun run(std::vector<std::string> words, const std::string& option) {
    words.push_back(option);
    return platform::run_capture(words, seconds(30));
}

TEST(StandardOptions, EveryProgramAnswersHelpAndVersionOnStandardOutput) {
    // No display: the desktop program must answer before it needs one.
    ScopedEnv env;
    env.unset("DISPLAY").unset("WAYLAND_DISPLAY");
    for (const Program& program : programs()) {
        SCOPED_TRACE(program.name);
        const platform::CapturedRun help = run(program.words, "--help");
        ASSERT_TRUE(help.finished);
        EXPECT_EQ(help.status.code, 0);
        EXPECT_EQ(help.output.rfind("usage: " + program.name + " ", 0), 0U) << help.output;
        EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;

        const platform::CapturedRun version = run(program.words, "--version");
        ASSERT_TRUE(version.finished);
        EXPECT_EQ(version.status.code, 0);
        EXPECT_EQ(version.output, program.name + " " QORVEX_VERSION "\n");
    }
}

TEST(StandardOptions, AgentAnswersBeforeTouchingItsDataFolder) {
    AgentProcess agent;
    const platform::CapturedRun help =
        platform::run_capture({agent.program(), "/EXEC", "--help"}, seconds(30));
    ASSERT_TRUE(help.finished);
    EXPECT_EQ(help.status.code, 0);
    EXPECT_FALSE(std::filesystem::exists(agent.data())) << "the data folder was created";
}

// The agent's one-shot commands answer their own --help, not the agent's, and touch nothing.
TEST(StandardOptions, EachCommandOfTheAgentAnswersItsOwnHelp) {
    AgentProcess agent;
    for (const std::string command : {"status", "history", "--check"}) {
        SCOPED_TRACE(command);
        const platform::CapturedRun help =
            platform::run_capture({agent.program(), command, "--help", agent.data()}, seconds(30));
        ASSERT_TRUE(help.finished);
        EXPECT_EQ(help.status.code, 0);
        EXPECT_EQ(help.output.rfind("usage: qorvex " + command + " ", 0), 0U) << help.output;
        EXPECT_NE(help.output.find("Exit status"), std::string::npos) << help.output;
    }
    EXPECT_FALSE(std::filesystem::exists(agent.data())) << "the data folder was created";
}

TEST(StandardOptions, ServiceOptionErrorPointsToHelp) {
    const platform::CapturedRun run =
        run_for_errors({std::string(QORVEX_BIN_DIR) + "/quorvaneld", "--bogus"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 2);
    EXPECT_EQ(run.output, "quorvaneld: unknown argument --bogus\n"
                          "(quorvaneld --help lists the options)\n");
}

TEST(StandardOptions, BareAgentAtAShellSaysItRunsAsTheService) {
    AgentProcess agent;
    ScopedEnv env;
    env.unset("NOTIFY_SOCKET");
    // It runs until stopped: the time limit ends it, and what it said by then is kept.
    const platform::CapturedRun run =
        platform::run_capture({agent.program()}, seconds(3), 65536, true);
    EXPECT_FALSE(run.finished);
    EXPECT_NE(run.output.find("qorvex: no switch: running as the service in the foreground"),
              std::string::npos)
        << run.output;
}

} // namespace
} // namespace qorvex::test
