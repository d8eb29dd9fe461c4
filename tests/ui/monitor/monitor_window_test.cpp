// Orbel's main window watching a real agent: sessions appear with their captions and go when
// switched off, the services start and stop in the operator's order through the systemctl
// stand-in, an agent that stopped signalling turns every lamp black, and an agent running as an
// application is asked to stop through the run-control file.
#include <QAction>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor_support.h"
#include "platform/process.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "support/modal_script.h"
#include "watch_fixture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

const QString kFtpDownloads = QStringLiteral("TrDownloadsFTP");
const QString kFtpUploads = QStringLiteral("TrUploadsFTP");

std::string data_of(const WatchFixture& fixture) {
    return fixture.file("data") + "/";
}

// The window's requests to the stand-in, without the state queries.
std::vector<std::string> requests_of(const WatchFixture& fixture) {
    return fixture.requests();
}

TEST(MonitorWindow, ServiceStartsWithItsMonitorSessionsShowAndStopGoesMonitorFirst) {
    WatchFixture fixture;
    fixture.define_agent_unit();
    fixture.define_unit(kMonitorUnit, "sleep 600");
    const std::string data = data_of(fixture);
    std::filesystem::create_directories(data + "Qorvex.fms");
    SystemdServiceControl services;
    auto window = monitor_window(data, data + "Qorvex.fms", data + "RunSrvc.ini", services);
    refresh(*window);
    EXPECT_EQ(panel(*window, 0), "Qorvex_Srvc Parado");
    EXPECT_EQ(panel(*window, 2), "Serviço Parado.");
    auto* start = child<QToolButton>(*window, "btStart");
    auto* stop = child<QToolButton>(*window, "btStop");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    start->click();
    EXPECT_EQ(requests_of(fixture),
              (std::vector<std::string>{"start --no-block -- Qorvex_Srvc.service",
                                        "start --no-block -- Qorvex_Monitor.service"}));
    EXPECT_EQ(panel(*window, 0), "Qorvex_Srvc Ativo");
    EXPECT_NE(fixture.unit_pid(kAgentUnit), 0);

    // The real agent publishes its sessions; each gets a docked window and a lamp, named by its
    // folder and captioned as its status file says once the session has written it.
    const std::string caption = "RECEPÇÃO de arquivos via FTP, conforme Tarefas";
    ASSERT_TRUE(wait_for(
        [&] {
            const auto* janela = session_window(*window, kFtpDownloads);
            return janela != nullptr && janela->windowTitle().toStdString() == caption;
        },
        seconds(60)))
        << panel(*window, 2).toStdString();
    ASSERT_NE(lamp(*window, kFtpDownloads), nullptr);
    EXPECT_EQ(lamp(*window, kFtpDownloads)->toolTip().toStdString(), caption);
    EXPECT_EQ(panel(*window, 1), "Aplic.Ativ.");
    // The session's signal reaches its lamp: green, yellow or red while the agent lives.
    const QColor fill = lamp(*window, kFtpDownloads)->f_Preenchimento();
    EXPECT_TRUE(fill == QColor(Qt::green) || fill == QColor(Qt::yellow) || fill == QColor(Qt::red))
        << fill.name().toStdString();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());

    ASSERT_TRUE(
        wait_for([&] { return session_window(*window, kFtpUploads) != nullptr; }, seconds(30)));

    {
        ModalScript script({click("btSim")});
        stop->click();
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.messages().front(), "Confirma desativação do serviço?");
    }
    const std::vector<std::string> requests = requests_of(fixture);
    ASSERT_EQ(requests.size(), 4u);
    // The monitor first, or it would start the agent again.
    EXPECT_EQ(requests[2], "stop --no-block -- Qorvex_Monitor.service");
    EXPECT_EQ(requests[3], "stop --no-block -- Qorvex_Srvc.service");
    EXPECT_EQ(fixture.unit_pid(kAgentUnit), 0);
    EXPECT_EQ(panel(*window, 0), "Qorvex_Srvc Parado");

    // The agent's last tick ages past the limit: every lamp black, activity "...".
    const std::uint64_t later = platform::tick32() + 15001 + 2000;
    window->set_tick_source([later] { return later; });
    refresh(*window);
    EXPECT_EQ(panel(*window, 1), "...");
    EXPECT_EQ(lamp(*window, kFtpDownloads)->f_Preenchimento(), QColor(Qt::black));
    EXPECT_EQ(child<QLabel>(*session_window(*window, kFtpDownloads), "stStatus")->text(), "?");
    EXPECT_TRUE(start->isEnabled());

    // A session switched off goes with its lamp at the next refresh. (A running agent only
    // writes "Ativo" from a session thread, and it starts none for a kind switched off, so the
    // agent's own file is changed here as it stands.)
    f_GravaIni(data + "Qorvex.fms/TrUploadsFTP.tty/Status.ini", "Status", "Ativo", "Não");
    refresh(*window);
    EXPECT_EQ(session_window(*window, kFtpUploads), nullptr);
    EXPECT_EQ(lamp(*window, kFtpUploads), nullptr);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("mi_TrUploadsFTP")), nullptr);
    EXPECT_NE(session_window(*window, kFtpDownloads), nullptr);
    EXPECT_NE(window->findChild<QAction*>(QStringLiteral("mi_TrDownloadsFTP")), nullptr);
}

TEST(MonitorWindow, AgentRunningAsApplicationIsAskedToStopThroughTheRunControlFile) {
    WatchFixture fixture;
    const std::string data = data_of(fixture);
    const std::string run_control = data + "RunSvAGT.ini";
    platform::ChildProcess agent;
    ASSERT_EQ(platform::start_process({fixture.agent_program(), "/EXEC"}, {}, agent), 0);
    SystemdServiceControl services;
    auto window = monitor_window(data, data + "Qorvex.fms", run_control, services);
    ASSERT_TRUE(wait_for([&] { return panel(*window, 1) == "Aplic.Ativ."; }, seconds(40)));
    refresh(*window);
    EXPECT_EQ(panel(*window, 0), "Executando");
    EXPECT_EQ(panel(*window, 2), "Em Execução");
    EXPECT_FALSE(child<QToolButton>(*window, "btStart")->isEnabled());

    {
        ModalScript script({click("btSim")});
        child<QToolButton>(*window, "btStop")->click();
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_EQ(script.messages().front(), "Confirma encerramento do tratador?");
    }
    EXPECT_EQ(f_LerIni(run_control, "Servico", "Finalizar", ""), "SIM");
    EXPECT_EQ(f_LerIni(run_control, "Executar", "Finalizar", ""), "SIM");
    EXPECT_TRUE(fixture.requests().empty());
    ASSERT_TRUE(agent.wait_for(seconds(15))) << "the agent did not stop";
    EXPECT_EQ(agent.status().code, 0);
}

} // namespace
} // namespace qorvex::test
