// What Orbel shows when it cannot see or cannot act: hostile status files neither block nor bloat
// it, a host without a service manager is said in Portuguese, a status root it may not read is
// "sem permissão", a dead agent's last pieces are shown as such, and a stop that cannot work says
// why.
#include <QAction>
#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "monitor_support.h"
#include "platform/tick.h"
#include "shared/ini.h"
#include "shared/status_reading.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/scoped_env.h"
#include "support/scripted_systemctl.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

class MonitorSight : public ::testing::Test {
protected:
    MonitorSight() {
        env_.set("QORVEX_SYSTEMCTL", systemctl_.program());
        systemctl_.set_state("Qorvex_Srvc.service", "inactive", "not-found");
        fs::create_directories(root());
    }
    std::string data() const { return dir_.file("data") + "/"; }
    std::string root() const { return data() + "Qorvex.fms"; }
    std::string run_control() const { return data() + "RunSrvc.ini"; }
    void agent_signals_now() {
        const std::string tick = std::to_string(platform::tick32());
        f_GravaIni(root() + "/Monitor.ini", "Monitor", "GetTickCount", tick);
        f_GravaIni(run_control(), "Monitor", "GetTickCount", tick);
    }
    void session(const std::string& name) {
        fs::create_directories(root() + "/" + name + ".tty");
        write_text(root() + "/" + name + ".tty/Status.ini",
                   "[Status]\nCaption=" + name + "\nSinalizacao=0\n");
    }
    std::unique_ptr<ui::TfrTratadorPainelControle> window() {
        return monitor_window(data(), root(), run_control(), services_);
    }

    TempDir dir_;
    ScriptedSystemctl systemctl_;
    ScopedEnv env_;
    SystemdServiceControl services_;
};

TEST_F(MonitorSight, HostileStatusFilesNeitherBlockNorBloatTheWindow) {
    agent_signals_now();
    session("Fifo");
    fs::remove(root() + "/Fifo.tty/Status.ini");
    ASSERT_EQ(::mkfifo((root() + "/Fifo.tty/Status.ini").c_str(), 0600), 0);
    session("Zero");
    fs::create_symlink("/dev/zero", root() + "/Zero.tty/1.tty");
    session("Longa");
    // One event line of 3 MiB, then a normal one.
    write_text(root() + "/Longa.tty/1.tty", "15/12/2026 07:00:02 : [] " +
                                                std::string(3 * 1024 * 1024, 'x') +
                                                "\n15/12/2026 07:00:03 : [] curta\n");
    auto w = window();
    refresh(*w); // returns: neither FIFO nor device was read
    const std::string said = panel(*w, 2).toStdString();
    EXPECT_NE(said.find("Fifo.tty/Status.ini: não é um arquivo comum"), std::string::npos) << said;

    auto* longa = session_window(*w, QStringLiteral("Longa"));
    ASSERT_NE(longa, nullptr);
    auto* details = child<QTableView>(*longa, "lvTarefas");
    ASSERT_NE(details, nullptr);
    ASSERT_EQ(details->model()->rowCount(), 2);
    for (int column = 0; column < details->model()->columnCount(); ++column) {
        EXPECT_LE(details->model()->index(0, column).data().toString().size(),
                  static_cast<qsizetype>(kDisplayLineLimit + 2));
    }
    // The device in a piece's place is refused, and says so.
    ASSERT_NE(session_window(*w, QStringLiteral("Zero")), nullptr);
    refresh(*w);
    EXPECT_NE(panel(*w, 2).toStdString().find("Zero.tty/1.tty: não é um arquivo comum"),
              std::string::npos)
        << panel(*w, 2).toStdString();

    // A FIFO as the monitoring file: the agent cannot be judged alive, and nothing blocks.
    fs::remove(root() + "/Monitor.ini");
    ASSERT_EQ(::mkfifo((root() + "/Monitor.ini").c_str(), 0600), 0);
    refresh(*w);
    EXPECT_EQ(panel(*w, 1), "...");
    EXPECT_NE(panel(*w, 2).toStdString().find("Monitor.ini: não é um arquivo comum"),
              std::string::npos);
}

TEST_F(MonitorSight, WithoutAServiceManagerItSaysSoInPortugueseAndHowToRunTheAgent) {
    systemctl_.fail_show(1, "System has not been booted with systemd as init system (PID 1). "
                            "Can't operate.");
    auto w = window();
    refresh(*w);
    EXPECT_EQ(panel(*w, 0), "Sem gerenciador de serviços");
    auto* panel0 = child<QLabel>(*w, "stStatusGen_0");
    EXPECT_TRUE(panel0->toolTip().contains(QStringLiteral("qorvex /EXEC")));
    // The panel does not grow with its text and push the others out.
    EXPECT_LE(panel0->maximumWidth(), 300);

    ModalScript script({click("btFechar")});
    child<QToolButton>(*w, "btStart")->click();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_EQ(script.messages().front().toStdString(),
              "Não há gerenciador de serviços disponível nesta máquina (System has not been "
              "booted with systemd as init system (PID 1). Can't operate.). O agente pode rodar "
              "como aplicação: qorvex /EXEC");
}

// A status root this user may not read is no dead agent: no "Start" for it.
TEST_F(MonitorSight, AStatusRootItMayNotReadIsSemPermissao) {
    agent_signals_now();
    session("Entrada");
    ::chmod(root().c_str(), 0700);
    auto w = window();
    ASSERT_EQ(::seteuid(65534), 0); // nobody
    refresh(*w);
    ASSERT_EQ(::seteuid(0), 0);
    EXPECT_EQ(panel(*w, 1), "sem permissão");
    EXPECT_FALSE(child<QToolButton>(*w, "btStart")->isEnabled());
    EXPECT_NE(panel(*w, 2).toStdString().find("sem permissão"), std::string::npos)
        << panel(*w, 2).toStdString();
}

// Opened after the agent died: the last activation's pieces are on disk, and shown as such.
TEST_F(MonitorSight, ADeadAgentsLastPiecesAreShownAsTheLastKnownState) {
    f_GravaIni(root() + "/Monitor.ini", "Monitor", "GetTickCount", "1");
    session("Entrada");
    write_text(root() + "/Entrada.tty/1.tty", "15/12/2026 07:00:02 : [] Recebido RET.TXT\n");
    auto w = window();
    refresh(*w);
    EXPECT_EQ(panel(*w, 1), "...");
    auto* janela = session_window(*w, QStringLiteral("Entrada"));
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(child<QTableView>(*janela, "lvTarefas")->model()->rowCount(), 1);
    EXPECT_EQ(child<QLabel>(*janela, "lbCaptionAux")->text(), "Entrada - último estado conhecido");
    EXPECT_EQ(lamp(*w, QStringLiteral("Entrada"))->f_Preenchimento(), QColor(Qt::black));
    // The title tells this window's agent from another's.
    EXPECT_EQ(w->windowTitle().toStdString(),
              "Monitoração do Serviço Tratador - Qorvex_Srvc - " + data());
}

// A start the service manager refuses says the manager's reason.
TEST_F(MonitorSight, ARefusedStartGivesTheServiceManagersReason) {
    systemctl_.set_state("Qorvex_Srvc.service", "inactive");
    systemctl_.set_state("Qorvex_Monitor.service", "active");
    systemctl_.on_request("start", "Qorvex_Srvc.service", 4,
                          "Failed to start Qorvex_Srvc.service: Access denied", "");
    auto w = window();
    refresh(*w);
    ModalScript script({click("btFechar")});
    child<QToolButton>(*w, "btStart")->click();
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages().front().startsWith(
        QStringLiteral("Não conseguiu ativar Qorvex_Srvc. Failed to start Qorvex_Srvc.service: "
                       "Access denied")))
        << script.messages().front().toStdString();
}

TEST_F(MonitorSight, AStopRequestThatCannotWorkSaysWhy) {
    auto w = window();
    const auto stop = [&](const std::vector<ModalStep>& steps) {
        ModalScript script(steps);
        child<QToolButton>(*w, "btStop")->click();
        return script.messages();
    };

    // The agent is alive but signals into another run-control file (it was started with
    // another "/R"): a request here would never reach it.
    agent_signals_now();
    f_ApagaIni(run_control(), "Monitor", std::nullopt, std::nullopt);
    refresh(*w);
    QStringList said = stop({click("btSim"), click("btFechar")});
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("O tratador não usa o arquivo de controle ") +
                                   QString::fromStdString(run_control())))
        << said[1].toStdString();
    EXPECT_EQ(f_LerIni(run_control(), "Executar", "Finalizar", ""), "");

    // The file cannot be written.
    agent_signals_now();
    fs::remove(run_control() + ".lock");
    fs::create_directories(run_control() + ".lock");
    refresh(*w);
    said = stop({click("btSim"), click("btFechar")});
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("Não conseguiu gravar o pedido de "
                                                  "encerramento em ")))
        << said[1].toStdString();
    fs::remove_all(run_control() + ".lock");

    // Written, and the agent goes on signalling past the limit.
    refresh(*w);
    said = stop({click("btSim")});
    EXPECT_EQ(f_LerIni(run_control(), "Executar", "Finalizar", ""), "SIM");
    EXPECT_EQ(panel(*w, 2), "Encerramento pedido. Aguarde...");
    const std::uint64_t later =
        platform::tick32() + ui::TfrTratadorPainelControle::kPrazoEncerramentoMs;
    w->set_tick_source([later] { return later; });
    f_GravaIni(root() + "/Monitor.ini", "Monitor", "GetTickCount", std::to_string(later));
    f_GravaIni(run_control(), "Monitor", "GetTickCount", std::to_string(later));
    {
        ModalScript script({click("btFechar")});
        refresh(*w);
        ASSERT_EQ(script.messages().size(), 1);
        EXPECT_TRUE(script.messages().front().startsWith(
            QStringLiteral("O tratador continua ativo 30 s após o pedido de encerramento")))
            << script.messages().front().toStdString();
    }
}

} // namespace
} // namespace qorvex::test
