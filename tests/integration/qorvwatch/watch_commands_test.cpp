// qorvwatch's one-shot commands: the syntax screen, its own service's installation, removal,
// start and stop.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/system_info.h"
#include "support/file_text.h"
#include "support/scripted_systemctl.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

// The name of the unit file inside the fixture's unit folder. The expected request lists below
// spell the same name out, so a rename has to change both.
const std::string kMonitorUnitFile = "Qorvex_Monitor.service";

// Both spellings of the help switch must print the same screen and exit with 0. They share one
// fixture, so the final check on the requests covers both runs.
TEST(QorvwatchCommands, SyntaxScreenLineByLine) {
    WatchFixture fixture;
    for (const char* help : {"/?", "-?"}) {
        const platform::CapturedRun run = fixture.run_monitor({help});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.status.code, 0);
        const std::vector<std::string> lines = text_lines(run.output);
        // A hard stop, since the code below indexes the first line and copies from the third on; a
        // shorter output would be read out of bounds.
        ASSERT_EQ(lines.size(), 15U) << run.output;
        // The version is joined in by the preprocessor, so a new version number needs no edit
        // here.
        EXPECT_EQ(lines[0], "Tolmark - Monitoracao do serviço Quorvanel tratador de arquivos - "
                            "Versao " QORVEX_VERSION);
        // Skips the title and the line under it, whose text is not compared: 15 lines less 2 leave
        // the 13 expected entries, blank ones included.
        const std::vector<std::string> rest(lines.begin() + 2, lines.end());
        const std::vector<std::string> expected = {
            "qorvwatch sintaxe:", "", "Instalar o servico de monitoracao:",
            "qorvwatch /install", "", "Desinstalar o servico de monitoracao:",
            "qorvwatch /remove",  "", "Executar o servico de monitoracao:",
            "qorvwatch /start",   "", "Parar o servico de monitoracao:",
            "qorvwatch /stop",
        };
        EXPECT_EQ(rest, expected);
    }
    EXPECT_TRUE(fixture.requests().empty());
}

// The agent's unit is defined beside the monitor's so that the last check means something: there
// is an agent to start, and neither command started it.
TEST(QorvwatchCommands, StartAndStopActOnTheMonitorsOwnService) {
    WatchFixture fixture;
    fixture.define_agent_unit();
    // Sleeps far longer than the test takes, so a process id of 0 after the stop comes from the
    // stop and not from the program ending by itself.
    fixture.define_unit(kMonitorUnit, "sleep 120");

    platform::CapturedRun run = fixture.run_monitor({"/start"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, "Startando service Qorvex_Monitor...\n");
    EXPECT_EQ(run.status.code, 0);
    EXPECT_NE(fixture.unit_pid(kMonitorUnit), 0);

    // Upper case on purpose: the switches are accepted in either case.
    run = fixture.run_monitor({"/STOP"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.output, "Parando service Qorvex_Monitor...\n");
    EXPECT_EQ(run.status.code, 0);
    EXPECT_EQ(fixture.unit_pid(kMonitorUnit), 0);

    EXPECT_EQ(fixture.requests(),
              (std::vector<std::string>{"start --no-block -- Qorvex_Monitor.service",
                                        "stop --no-block -- Qorvex_Monitor.service"}));
    EXPECT_EQ(fixture.starts(kAgentUnit), 0);
}

// One unit goes through its whole life here, each step relying on the state left by the one
// before: installed on demand, refused a second time, removed while stopped, installed for
// automatic start, removed while running, and finally removed when absent.
TEST(QorvwatchCommands, InstallWritesAValidUnitAndRemoveStopsItFirst) {
    WatchFixture fixture;
    const std::string unit = fixture.unit_folder() + "/" + kMonitorUnitFile;

    platform::CapturedRun run = fixture.run_monitor({"/INSTALL_DEMAND_START"});
    EXPECT_EQ(run.output, "Instalacao Qorvex_Monitor Ok.\n");
    EXPECT_EQ(run.status.code, 0);
    const std::string text = read_text(unit);
    // The line breaks at both ends make the search match a whole line of the unit, not part of a
    // longer one.
    EXPECT_NE(text.find("\nDescription=Qorvex - Monitor do Serviço Quorvanel Tratador de "
                        "Arquivos\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nType=notify\n"), std::string::npos) << text;
    // The agent's run-control file, whose tick the agent writes, and not the monitor's default.
    EXPECT_NE(text.find("\nExecStart=" + fixture.program() + " /R" + fixture.file("data") +
                        "/RunSvAGT.ini\n"),
              std::string::npos)
        << text;
    // On demand: loaded, not enabled.
    EXPECT_EQ(fixture.requests(), std::vector<std::string>{"daemon-reload"});

    // The unit file from the first install is still there, so this one must fail with the system's
    // own text for EEXIST and leave the existing unit alone.
    run = fixture.run_monitor({"/install"});
    EXPECT_EQ(run.output, "Nao deu para instalar servico. Qorvex_Monitor, CreateService Falhou. " +
                              f_MensagemErroSistema(EEXIST) + "\n");
    EXPECT_NE(run.status.code, 0);

    // Removed while stopped: no stop control, straight to the removal.
    run = fixture.run_monitor({"/REMOVE"});
    EXPECT_EQ(run.output, "Servico Qorvex_Monitor Parado Agora\n"
                          "Desinstalacao do Servico Qorvex_Monitor Ok.\n");
    EXPECT_EQ(run.status.code, 0);
    EXPECT_FALSE(std::filesystem::exists(unit));

    // Automatic start: enabled too. Its stand-in program takes two seconds to stop.
    run = fixture.run_monitor({"/install"});
    EXPECT_EQ(run.output, "Instalacao Qorvex_Monitor Ok.\n");
    // Defined after the install and before the start, which needs a program to run. The shell
    // handles TERM only between its commands, so the short sleeps in the loop let the two-second
    // trap begin promptly.
    fixture.define_unit(kMonitorUnit,
                        "sh -c 'trap \"sleep 2; exit 0\" TERM; while :; do sleep 0.2; done'");
    ASSERT_EQ(fixture.run_monitor({"/START"}).status.code, 0);
    ASSERT_NE(fixture.unit_pid(kMonitorUnit), 0);
    run = fixture.run_monitor({"/REMOVE"});
    const std::vector<std::string> lines = text_lines(run.output);
    ASSERT_EQ(lines.size(), 3U) << run.output;
    const std::string stopping = "Parando Servico Qorvex_Monitor...";
    // How many dots are printed depends on timing, so the line is checked in three parts: the
    // fixed text of 33 characters, at least one character more, and nothing but dots from position
    // 33 on.
    EXPECT_EQ(lines[0].substr(0, stopping.size()), stopping);
    EXPECT_GT(lines[0].size(), stopping.size()) << "no dot while the service was stopping";
    EXPECT_EQ(lines[0].find_first_not_of('.', stopping.size()), std::string::npos);
    EXPECT_EQ(lines[1], "Servico Qorvex_Monitor Parado Agora");
    EXPECT_EQ(lines[2], "Desinstalacao do Servico Qorvex_Monitor Ok.");
    EXPECT_EQ(fixture.unit_pid(kMonitorUnit), 0);
    EXPECT_FALSE(std::filesystem::exists(unit));

    // The requests of all the steps so far, in order: one reload for the on-demand install, none
    // for the refused one, disable and reload for the first removal, reload and enable for the
    // automatic install, the start, then stop, disable and reload for the last removal. The stop
    // has to come before the disable.
    const std::vector<std::string> expected = {
        "daemon-reload",
        "disable -- Qorvex_Monitor.service",
        "daemon-reload",
        "daemon-reload",
        "enable -- Qorvex_Monitor.service",
        "start --no-block -- Qorvex_Monitor.service",
        "stop --no-block -- Qorvex_Monitor.service",
        "disable -- Qorvex_Monitor.service",
        "daemon-reload",
    };
    EXPECT_EQ(fixture.requests(), expected);

    // Gone now: removal finds nothing to remove.
    std::filesystem::remove(fixture.file("systemd/Qorvex_Monitor.service.exec"));
    run = fixture.run_monitor({"/remove"});
    EXPECT_EQ(run.output, "Service Qorvex_Monitor nao disponivel (Unit Qorvex_Monitor.service "
                          "not found.).\n");
    EXPECT_NE(run.status.code, 0);
}

TEST(QorvwatchCommands, TheInstalledUnitPassesSystemdVerification) {
    if (platform::find_program("systemd-analyze").empty()) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    WatchFixture fixture;
    ASSERT_EQ(fixture.run_monitor({"/INSTALL"}).status.code, 0);
    const std::string unit = fixture.unit_folder() + "/" + kMonitorUnitFile;
    const platform::CapturedRun verify =
        platform::run_capture({"systemd-analyze", "verify", unit}, seconds(60), 65536, true);
    // The exit code is worth comparing only if the verification ran to its end within the time
    // given.
    ASSERT_TRUE(verify.finished);
    EXPECT_EQ(verify.status.code, 0) << verify.output;
}

// When the service manager cannot be reached, both commands must give up before changing anything,
// and pass its error text on to the user.
TEST(QorvwatchCommands, WithoutAServiceManagerNothingIsInstalledOrRemoved) {
    WatchFixture fixture;
    ScriptedSystemctl systemctl;
    systemctl.fail_show(1, "Failed to connect to bus: Host is down");
    // Has to be set before the monitor runs, as this variable makes it call the scripted program,
    // whose show fails with status 1.
    fixture.env().set("QORVEX_SYSTEMCTL", systemctl.program());

    platform::CapturedRun run = fixture.run_monitor({"/INSTALL"});
    EXPECT_EQ(run.output, "Nao deu para instalar servico. Qorvex_Monitor, OpenSCManager Falhou. "
                          "Failed to connect to bus: Host is down\n");
    EXPECT_NE(run.status.code, 0);
    EXPECT_FALSE(std::filesystem::exists(fixture.unit_folder() + "/" + kMonitorUnitFile));

    run = fixture.run_monitor({"/REMOVE"});
    EXPECT_EQ(run.output, "Gerenciamento de servicos nao disponivel (Failed to connect to bus: "
                          "Host is down).\n");
    // Covers both commands: neither went on to ask for a reload, enable, disable or stop after the
    // failed query.
    EXPECT_TRUE(systemctl.requests().empty());
}

} // namespace
} // namespace qorvex::test
