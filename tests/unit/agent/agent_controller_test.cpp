/*
 * Runs TAgenteTratador against real files in a temporary data folder and reads the results back
 * from disk: INI keys, folders, permissions and log lines. Session kinds get a replacement thread
 * that just waits to be told to end, so activations can be counted without any session work. A
 * test first adjusts the activity settings, then builds the controller with make(), changes the
 * configuration through the controller itself and calls its methods by hand, as the event loop is
 * not run here. The flag that says the application is terminating belongs to the whole process, so
 * the fixture clears it around each test.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/agent_controller.h"
#include "agent/core/session_thread.h"
#include "shared/activity_settings.h"
#include "shared/app_terminating.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/status_paths.h"
#include "shared/system_info.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

using std::chrono::milliseconds;

// A session kind's activation that works until it is told to end, as every loop of the agent
// does.
class WorkingThread : public SessionThread {
public:
    using SessionThread::SessionThread;
    // Shared by all tests of the process and not reset by the fixture, so a test that reads it
    // sets it to 0 first.
    static inline std::atomic<int> created{0};

protected:
    // Returns only once termination is requested, so a controller that merely waited for it would
    // hang. The short sleep keeps that end within a few milliseconds.
    void Execute() override {
        while (!Terminated()) {
            std::this_thread::sleep_for(milliseconds(2));
        }
    }
};

// The folder is declared before the loop and so outlives it, and controllers, being locals of the
// tests, are destroyed before both.
class ControllerTest : public ::testing::Test {
protected:
    // Names the paths but creates nothing on disk. A test that writes files before make() has to
    // create the data folder itself.
    ControllerTest() {
        activity.data_folder = dir.file("data") + "/";
        activity.run_control_file = activity.data_folder + "RunSvAGT.ini";
        set_application_terminating(false);
    }
    // A test that takes a stop request leaves the flag set, and the next controller in the same
    // process would then start as if stopping.
    ~ControllerTest() override { set_application_terminating(false); }

    // Reads the activity settings at the time of the call, so changes to them must come before it.
    std::unique_ptr<TAgenteTratador> make(std::vector<std::string> arguments = {}) {
        auto controller = std::make_unique<TAgenteTratador>(
            ControllerSetup{activity, std::move(arguments), activity.data_folder + "Qorvex.ini",
                            "qorvex"},
            loop);
        // Installed before the controller is handed out, so p_CriaThread cannot start a real
        // session in these tests.
        controller->set_session_thread_factory([](int kind, std::atomic<bool>& alive,
                                                  EventLoop& main_loop,
                                                  SessionThread::TerminationHandler on_terminate) {
            ++WorkingThread::created;
            return std::make_unique<WorkingThread>(kind, alive, main_loop, std::move(on_terminate));
        });
        return controller;
    }

    std::string general(const std::string& section, const std::string& key) const {
        return f_LerIni(activity.data_folder + "Qorvex.ini", section, key, "<none>");
    }

    test::TempDir dir;
    ActivitySettings activity;
    EventLoop loop;
};

TEST_F(ControllerTest, CreationPreparesTheDataFolderAndClearsStaleStops) {
    std::filesystem::create_directories(activity.data_folder);
    // Stop requests left over from an earlier run. If creation did not turn both sections back to
    // "NÃO", the agent would stop at its first check.
    f_GravaIni(activity.run_control_file, "Executar", "Finalizar", "SIM");
    f_GravaIni(activity.run_control_file, "Servico", "Finalizar", "SIM");
    auto controller = make();
    ASSERT_TRUE(controller->created());
    EXPECT_TRUE(std::filesystem::is_directory(activity.data_folder + "Qorvex.fms"));
    EXPECT_EQ(f_LerIni(activity.run_control_file, "Executar", "Finalizar", ""), "NÃO");
    EXPECT_EQ(f_LerIni(activity.run_control_file, "Servico", "Finalizar", ""), "NÃO");
    // In the section of the running program.
    EXPECT_NE(general(f_NomeSemExtensao(f_NomeExe()), "VersaoEmUso"), "<none>");
    EXPECT_EQ(controller->PastaCfgTarefas(), activity.data_folder + "Qorvex.tsk/");
    EXPECT_EQ(controller->v_NomeCfgLumic(), activity.data_folder + "Lumic.ini");
    // These two last activation times start with a value, while the two FTP ones below start at 0.
    EXPECT_NE(controller->v_UltimaAtivacaoEntradas, 0);
    EXPECT_NE(controller->v_UltimaAtivacaoUploadsAvulsos, 0);
    EXPECT_EQ(controller->v_UltimaAtivacaoDownloadsFtp, 0);
    EXPECT_EQ(controller->v_UltimaAtivacaoUploadsFtp, 0);
}

TEST_F(ControllerTest, CreationNarrowsAnOldConfigurationHistory) {
    const std::string folder = activity.data_folder + "HistConfig";
    std::filesystem::create_directories(folder);
    test::write_text(folder + "/Qorvex_Config.log", "velha\r\n");
    // The modes are set explicitly so that the umask of the test run does not matter. Creation
    // must take the file from 0644 to 0600 and the folder from 0755 to 0700.
    std::filesystem::permissions(folder + "/Qorvex_Config.log", std::filesystem::perms(0644));
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    auto controller = make();
    ASSERT_TRUE(controller->created());
    EXPECT_EQ(std::filesystem::status(folder + "/Qorvex_Config.log").permissions(),
              std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0700));
}

TEST_F(ControllerTest, ADataFolderThatCannotBeCreatedFailsCreation) {
    // A plain file stands where the path needs a folder, so creation fails even for a superuser,
    // whom permission bits would not stop.
    test::write_text(dir.file("file"), "x");
    activity.data_folder = dir.file("file") + "/data/";
    activity.run_control_file = activity.data_folder + "RunSvAGT.ini";
    auto controller = make();
    // The failure is reported through created() and startup_error(), not by an exception, so a
    // caller has to ask before using the controller.
    EXPECT_FALSE(controller->created());
    EXPECT_NE(controller->startup_error().find("Sem permissão para criar " + activity.data_folder),
              std::string::npos);
}

TEST_F(ControllerTest, ARunControlNameFromTheCommandLineLiesInTheDataFolder) {
    // The argument replaces the file name in the settings: RunSvAGT.ini becomes Outro.ini in the
    // same folder, and the stop keys are prepared in that file.
    auto controller = make({"/RUNSRVC:Outro.ini"});
    EXPECT_EQ(controller->run_control_file(), activity.data_folder + "Outro.ini");
    EXPECT_EQ(f_LerIni(activity.data_folder + "Outro.ini", "Executar", "Finalizar", ""), "NÃO");
}

TEST_F(ControllerTest, ThreadsOnlyForLoadedEnabledKindsAndOnePerKind) {
    std::filesystem::create_directories(activity.data_folder);
    auto controller = make({"/EXEC", "/ENTRADAS", "/COMANDOS"});
    // Enabling goes through the configuration: kinds 0 and 6 on, 3 off.
    t_CfgMonGenerico cfg = *controller->v_CfgMonGenerico();
    // The position in the list is the kind.
    cfg.v_Ativar = {true, false, false, false, false, false, true, false};
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg));
    WorkingThread::created = 0;
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        controller->p_CriaThread(kind);
        // The second call finds the kind's thread alive and must not start another. Eight kinds
        // called twice make 16 calls and one creation.
        controller->p_CriaThread(kind);
    }
    EXPECT_EQ(WorkingThread::created.load(), 1); // kind 0 only: 3 is off, 6 not loaded (partial)
    EXPECT_TRUE(controller->thread_alive(0));
    EXPECT_FALSE(controller->thread_alive(3));
    EXPECT_FALSE(controller->thread_alive(6));

    // Ends the running threads as well as waiting for them, but leaves the application running,
    // which is why kind 0 can be started again next.
    controller->p_EsperaFinalizacaoThreads();
    EXPECT_FALSE(controller->thread_alive(0));
    controller->p_CriaThread(0); // the kind's flag is clear again: a new activation
    EXPECT_EQ(WorkingThread::created.load(), 2);
    controller->p_TerminaAplicacao();
    EXPECT_FALSE(controller->thread_alive(0));
    EXPECT_TRUE(controller->v_FinalizarAplicacao.load());
    // Reading the event consumes it: the first call gives true and the next one false.
    EXPECT_TRUE(controller->take_final_event());
    EXPECT_FALSE(controller->take_final_event()); // auto-reset
    controller->p_CriaThread(0);                  // no new work once stopping
    EXPECT_EQ(WorkingThread::created.load(), 2);
}

TEST_F(ControllerTest, AKindSwitchedOffIsShownOffToThePanels) {
    std::filesystem::create_directories(activity.data_folder);
    auto controller = make({"/EXEC", "/ENTRADAS", "/COMANDOS"});
    const TPathTray& paths = controller->path_tray();
    // As the kinds' last activations left them, before the operator switched 3 off.
    for (int kind : {0, 3}) {
        // The status file is found from the kind's list name in kStatusSessoes, by the same lookup
        // the checks below use.
        const std::string status = paths.f_ArqStatTty(kStatusSessoes[kind].lista);
        std::filesystem::create_directories(std::filesystem::path(status).parent_path());
        f_GravaIni(status, kSecaoStatus, kChaveStatusAtivo, "Sim");
    }
    t_CfgMonGenerico cfg = *controller->v_CfgMonGenerico();
    cfg.v_Ativar = {true, false, false, false, false, false, false, false};
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg));
    auto ativo = [&](int kind) {
        return f_LerIni(paths.f_ArqStatTty(kStatusSessoes[kind].lista), kSecaoStatus,
                        kChaveStatusAtivo, "<none>");
    };

    for (int kind = 0; kind < kSessionKinds; ++kind) {
        // For a kind that is switched off, this call creates no thread but corrects the status
        // left behind, here from "Sim" to "Não" for kind 3.
        controller->p_CriaThread(kind);
    }
    EXPECT_EQ(ativo(3), "Não");
    EXPECT_EQ(ativo(0), "Sim"); // running: its own thread speaks for it
    // Kinds never run here get no status folder made for them.
    EXPECT_FALSE(std::filesystem::exists(paths.f_ArqStatTty(kStatusSessoes[1].lista)));
    // The thread of kind 0 is still working here and ends only when told to.
    controller->p_TerminaAplicacao();
}

TEST_F(ControllerTest, StopRequestEndsTheThreadsAndLogsWhy) {
    std::filesystem::create_directories(activity.data_folder);
    auto controller = make();
    t_CfgMonGenerico cfg = *controller->v_CfgMonGenerico();
    cfg.v_Ativar.fill(true);
    cfg.v_GeraLogErros = true;
    // With this setting the lines go to exactly the file named below, so the test can read it by
    // that name.
    cfg.v_FormaGeracaoLog = 1;
    cfg.v_ArqLogErros = activity.data_folder + "Erros.log";
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg));
    controller->p_CriaThread(2);
    // Creation left "NÃO" in the file, so this first check must change nothing. It shows that the
    // stop further down comes from the request.
    controller->p_TestaFinalizar();
    EXPECT_FALSE(controller->v_FinalizarAplicacao.load());

    f_GravaIni(activity.run_control_file, "Executar", "Finalizar", "SIM");
    controller->p_TestaFinalizar();
    EXPECT_TRUE(controller->v_FinalizarAplicacao.load());
    // The stop is visible in two places: the controller's own flag and the flag of the whole
    // process.
    EXPECT_TRUE(application_terminating());
    EXPECT_FALSE(controller->thread_alive(2));
    EXPECT_NE(
        test::read_text(cfg.v_ArqLogErros)
            .find(" : * Serviço solicitou encerramento - " + activity.run_control_file + "..."),
        std::string::npos);
}

// A run-control file that others could write asks nothing of the agent: its stop request is not
// taken, and the error log says why once, not at every check. A data folder that others may write
// is named at start.
TEST_F(ControllerTest, FilesOthersCouldWriteAreNamedAndNotObeyed) {
    namespace fs = std::filesystem;
    fs::create_directories(activity.data_folder);
    const std::string errors = activity.data_folder + "Erros.log";
    {
        auto controller = make();
        t_CfgMonGenerico cfg = *controller->v_CfgMonGenerico();
        cfg.v_FormaGeracaoLog = 1;
        cfg.v_ArqLogErros = errors;
        ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg));
        f_GravaIni(activity.run_control_file, "Executar", "Finalizar", "SIM");
        // The request is written first and the file opened to others afterwards, so the content is
        // a valid stop request and the permission alone decides.
        fs::permissions(activity.run_control_file, fs::perms::others_write, fs::perm_options::add);
        controller->p_TestaFinalizar();
        // A second check on the same refused file, to show that the line is not logged again.
        controller->p_TestaFinalizar();
        EXPECT_FALSE(controller->v_FinalizarAplicacao.load());
        const std::string line =
            "Arquivo de controle recusado, pode ser alterado pelo grupo ou por "
            "outros usuários: " +
            activity.run_control_file;
        const std::string text = test::read_text(errors);
        const auto first = text.find(line);
        EXPECT_NE(first, std::string::npos) << text;
        // Searches on from just after the first match. If there was no first match, npos + 1 wraps
        // to 0 and the search starts over and finds nothing, so only the check above fails.
        EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
        fs::permissions(activity.run_control_file, fs::perms::others_write,
                        fs::perm_options::remove);
        // The request is still in the file and is taken as soon as the permission is back, so an
        // earlier refusal does not stick to the file.
        controller->p_TestaFinalizar();
        EXPECT_TRUE(controller->v_FinalizarAplicacao.load());
    }
    // The stop just taken set the process flag, and the second controller must not start under it.
    set_application_terminating(false);
    fs::permissions(activity.data_folder, fs::perms::others_write, fs::perm_options::add);
    // The controller is destroyed at the end of this statement, so the log is read after it has
    // gone.
    make();
    // The general file is refused with its folder, so the line is in the default error log, the
    // dated copy of the day.
    std::string logged;
    for (const auto& entry : fs::recursive_directory_iterator(activity.data_folder)) {
        // A result of 0 means the name begins with "Erros", which matches a dated name too. The
        // Erros.log of the first half is also gathered, which does no harm because its line has
        // another text.
        if (entry.is_regular_file() && entry.path().filename().string().find("Erros") == 0) {
            logged += test::read_text(entry.path().string());
        }
    }
    EXPECT_NE(logged.find("Pasta de dados pode ser alterada pelo grupo ou por outros usuários: " +
                          activity.data_folder),
              std::string::npos)
        << logged;
}

TEST_F(ControllerTest, ActivitySignalWritesTheThreeRecordsAndTheEndResetsThem) {
    // The instance number becomes part of the section name: 3 gives "Executar3". It has to be set
    // before make().
    activity.instance = 3;
    {
        auto controller = make();
        controller->p_SinalizaAtividade();
        // Read after the signal, which is what sets the time. All the records must carry this same
        // value.
        const std::string tick = std::to_string(controller->v_TempoUltimaAtividade());
        EXPECT_EQ(general("Monitor", "GetTickCount"), tick);
        EXPECT_EQ(f_LerIni(activity.data_folder + "Qorvex.fms/Monitor.ini", "Monitor",
                           "GetTickCount", ""),
                  tick);
        EXPECT_EQ(f_LerIni(activity.run_control_file, "Executar3", "ColetaTempoAtividade", ""),
                  tick);
        // The watchdog's key, in the file the packaged watchdog is given.
        EXPECT_EQ(f_LerIni(activity.run_control_file, "Monitor", "GetTickCount", ""), tick);
    }
    // The block above has ended and destroyed the controller, and that is what puts these keys
    // back to "0".
    EXPECT_EQ(general("Monitor", "GetTickCount"), "0");
    EXPECT_EQ(general("Monitor", "Sinalizacao"), "0");
    EXPECT_EQ(general("Monitor", "IndLinhaEvento"), "0");
    EXPECT_EQ(general("Monitor", "IndLinhaEventoComandos"), "0");
}

// Eight kinds updating their status at the same moment write the tick once; a second later a
// session's update writes it again, and the timer's signal always does.
TEST_F(ControllerTest, SessionSignalsInOneBurstWriteTheTickOnce) {
    auto controller = make();
    const std::string monitor = activity.data_folder + "Qorvex.fms/Monitor.ini";
    const auto tick = [&] { return f_LerIni(monitor, "Monitor", "GetTickCount", ""); };
    controller->p_SinalizaAtividade();
    // A marker no tick can equal, so any write of the key shows. The eight calls below come within
    // kSinalRecenteMs of the signal above and must leave it in place.
    ASSERT_TRUE(f_GravaIni(monitor, "Monitor", "GetTickCount", "marca"));
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        controller->p_SinalizaAtividadeDaSessao();
    }
    EXPECT_EQ(tick(), "marca");

    // The extra 100 ms puts the next call clearly past the limit.
    std::this_thread::sleep_for(milliseconds(TAgenteTratador::kSinalRecenteMs + 100));
    controller->p_SinalizaAtividadeDaSessao();
    EXPECT_EQ(tick(), std::to_string(controller->v_TempoUltimaAtividade()));
    ASSERT_TRUE(f_GravaIni(monitor, "Monitor", "GetTickCount", "marca"));
    // Follows a write made a moment ago and still replaces the marker, so the burst limit does not
    // hold for this method.
    controller->p_SinalizaAtividade();
    EXPECT_EQ(tick(), std::to_string(controller->v_TempoUltimaAtividade()));
}

TEST_F(ControllerTest, NoCollectionAndPartialModeLeaveTheirKeysAlone) {
    activity.collect_activity = false;
    {
        // One kind's argument alone selects partial mode, in which the controller keeps to the
        // keys of the kinds it loaded.
        auto controller = make({"/COMANDOS"});
        controller->p_SinalizaAtividade();
        // Without an instance number the section is plain "Executar".
        EXPECT_EQ(f_LerIni(activity.run_control_file, "Executar", "ColetaTempoAtividade", "<none>"),
                  "<none>");
        // The watchdog still sees the agent alive.
        EXPECT_NE(f_LerIni(activity.run_control_file, "Monitor", "GetTickCount", "<none>"),
                  "<none>");
    }
    EXPECT_NE(general("Monitor", "GetTickCount"), "0"); // partial mode keeps the signal
    // The end resets the line index for commands, the part this controller ran, and leaves the
    // general index unwritten. In the full mode test both are set to "0".
    EXPECT_EQ(general("Monitor", "IndLinhaEventoComandos"), "0");
    EXPECT_EQ(general("Monitor", "IndLinhaEvento"), "<none>");
}

} // namespace
} // namespace qorvex::agent
