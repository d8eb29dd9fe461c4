// The agent's one-shot modes: help, configuration, installation.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "platform/process.h"
#include "support/file_text.h"
#include "support/scoped_env.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// The whole vector is compared, so a missing, extra or reordered line fails as surely as a changed
// word. The version is joined to the first line when the test is compiled.
TEST(AgentCommands, HelpScreenLineByLine) {
    AgentProcess agent;
    const platform::CapturedRun run = platform::run_capture({agent.program(), "/?"}, seconds(30));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 0);
    const std::vector<std::string> expected = {
        "Qorvex - Agente tratador de arquivos Quorvanel - Versao " QORVEX_VERSION,
        "qorvex sintaxe:",
        "",
        "qorvex /install  (instalar o \"service\" no Windows)",
        "qorvex /uninstall(remover o \"service\" do Windows)",
        "qorvex /remove   (mesmo que /uninstall)",
        "qorvex /run      (executar como aplicativo com eventos de servico Omb)",
        "qorvex /exec     (executar como aplicativo)",
        "qorvex /start    (executar service ja instalado)",
        "qorvex /stop     (parar execucao do service)",
        "qorvex /C        (executar a configuracao)",
        "qorvex /M        (executa com multiplas instancias)",
        "qorvex /? Ajuda",
        "Tecle ENTER para sair...",
    };
    EXPECT_EQ(text_lines(run.output), expected);
}

// "/M" only lifts the one-agent-per-folder limit and selects no mode to run, so alone it must
// succeed in silence.
TEST(AgentCommands, MultipleInstancesAloneEndsAtOnce) {
    AgentProcess agent;
    const platform::CapturedRun run = platform::run_capture({agent.program(), "/M"}, seconds(30));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 0);
    EXPECT_TRUE(run.output.empty());
}

// The temporary bin folder holds just the agent and its ini, with no configuration program beside
// it. The message is expected on standard error, hence run_for_errors.
TEST(AgentCommands, ConfigurationWithoutItsProgramFailsClearly) {
    AgentProcess agent;
    const platform::CapturedRun run = run_for_errors({agent.program(), "/C"});
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.status.code, 0);
    EXPECT_NE(run.output.find("qorvex-config"), std::string::npos) << run.output;
}

TEST(AgentCommands, InstallWritesAValidUnitAndUninstallRemovesIt) {
    AgentProcess agent;
    const std::string units = agent.file("units");
    const std::string calls = agent.file("systemctl.calls");
    const std::string systemctl = agent.file("systemctl");
    // Stands in for systemctl: each call appends its arguments as one line, so the file keeps the
    // calls of both runs in order.
    write_text(systemctl, "#!/bin/sh\necho \"$@\" >> '" + calls + "'\n");
    // The script must be executable for the agent to run it.
    std::filesystem::permissions(systemctl, std::filesystem::perms::owner_all);
    ScopedEnv env;
    env.set("QORVEX_UNIT_DIR", units).set("QORVEX_SYSTEMCTL", systemctl);

    // The help screen lists this word in lower case; upper case has to work too.
    platform::CapturedRun run = platform::run_capture({agent.program(), "/INSTALL"}, seconds(30));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 0);
    const std::string unit = units + "/Qorvex_Srvc.service";
    const std::string text = read_text(unit);
    // The newlines at both ends make each search match a whole line: "Type=notify-reload" would
    // not pass for "Type=notify".
    EXPECT_NE(text.find("\nDescription=Quorvanel (Agente Tratador de Arquivos)\n"),
              std::string::npos)
        << text;
    // No arguments follow the program, because starting it without any is what selects the service
    // mode.
    EXPECT_NE(text.find("\nExecStart=" + agent.program() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nType=notify\n"), std::string::npos);
    // Exact equality also shows that installing enables the service without starting it.
    EXPECT_EQ(read_text(calls), "daemon-reload\nenable Qorvex_Srvc.service\n");
    // The drop-in gives the confined service its data folder, even one outside /var/lib.
    const std::string drop_in = units + "/Qorvex_Srvc.service.d/folders.conf";
    const std::string folders = read_text(drop_in);
    // The "-" lets systemd ignore the path while the folder does not exist. The path has no final
    // slash, unlike data().
    EXPECT_NE(folders.find("\nReadWritePaths=\"-" + agent.file("data") + "\"\n"), std::string::npos)
        << folders;

    run = platform::run_capture({agent.program(), "/UNINSTALL"}, seconds(30));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 0);
    EXPECT_FALSE(std::filesystem::exists(unit));
    EXPECT_FALSE(std::filesystem::exists(drop_in));
    // The first two lines are left from the installation; uninstalling adds the last two.
    EXPECT_EQ(read_text(calls),
              "daemon-reload\nenable Qorvex_Srvc.service\ndisable Qorvex_Srvc.service\n"
              "daemon-reload\n");

    // Checked last, so a machine without this tool still tests installing and uninstalling.
    if (platform::find_program("systemd-analyze").empty()) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    // Uninstalling deleted the files, so they are rewritten from the text read earlier.
    write_text(unit, text); // verified as installed, with its drop-in
    // Accepts the folder whether or not uninstalling left it behind.
    std::filesystem::create_directories(units + "/Qorvex_Srvc.service.d");
    write_text(drop_in, folders);
    const platform::CapturedRun verify = run_for_errors({"systemd-analyze", "verify", unit});
    ASSERT_TRUE(verify.finished);
    EXPECT_EQ(verify.status.code, 0) << verify.output;
}

} // namespace
} // namespace qorvex::test
