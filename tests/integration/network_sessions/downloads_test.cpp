// Network downloads (session kind 0) against quorvaneld: ANA (and BETA) send files to CARLA, and
// CARLA's task receives them into its input folder. Received with one and with several slots, the
// filters of the listing, the companion rules, the size and count limits, removal mode with files
// already purged and a file that already exists locally; the lines the panels show checked along
// with the files.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "agent/sessions/network_downloads.h"
#include "agent/sessions/reception_record.h"
#include "download_checks.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "session_test_kind.h"
#include "shared/datetime_text.h"
#include "shared/ini.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::read_text;
using qorvex::test::write_text;

// Drives one download activation at a time against the shared server. A test changes tarefa, puts
// files on the server with send(), calls activate(), and then looks at the input folder, the two
// log files and the panel text. activate() runs the session in the test's own thread, so its
// results can be read as soon as it returns.
class DownloadsTest : public SessionFixture {
protected:
    void SetUp() override {
        // The server is shared, so a random prefix on the file names, together with the "prefix*"
        // filter below, keeps files left by other tests out of this test's listings.
        prefix = "d" + std::to_string(std::random_device{}()) + "-";
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_SupMsgPrev = false;
            cfg.v_NomeCfgQuorvanel =
                (qorvex::test::shared().work / "cfg-carla" / "api.ini").string();
            cfg.v_ContextoQuorvanelLogon = "ACME";
            cfg.v_UsuarioQuorvanelLogon = "carla";
            cfg.v_SenhaQuorvanelLogon = "senha-carla";
        });
        tarefa.v_ExecutarRxQuorvanel = true;
        tarefa.v_DiretorioDecifrados = dir.file("in");
        tarefa.v_UsarSubpastaTarefaDn = sbtNao;
        tarefa.v_FiltroDestino = "CARLA";
        tarefa.v_FiltroRefArq = prefix + "*";
        tarefa.v_FiltroStatusDest = 2; // not yet received
        // With the value 6 the filter line reads "Data Qualquer": no restriction by date.
        tarefa.v_FiltroFlagData = 6;
        tarefa.v_FiltroFlagDataExclusao = 6;
        // This session stays open for the whole test, and send() uses it for files from ANA.
        ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    }

    // Gives every entry of the limit array the same value, whatever index a session kind uses.
    void slots(int n) {
        configure([n](t_CfgMonGenerico& cfg) { cfg.v_QtdMaxSimult.fill(n); });
    }

    // Sends a file of its own content from user to CARLA; its ISN.
    std::int64_t send(const std::string& name, std::string content = {},
                      const std::string& user = "ana") {
        // Empty content stands for "make some up", so this helper cannot send an empty file. The
        // random number makes the content differ between calls.
        if (content.empty()) {
            content = name + " " + std::to_string(std::random_device{}());
        }
        // Keyed by the prefixed name. The map iterates in sorted order, the same order names_in()
        // returns, so the two can be compared directly.
        sent[prefix + name] = content;
        const std::string path = dir.file("out/" + prefix + name);
        fs::create_directories(dir.file("out"));
        write_text(path, content);
        // Senders other than ana get a session of their own that lasts for this call only.
        quorvanel::TCustomQuorvanelApi other;
        quorvanel::TCustomQuorvanelApi& api = user == "ana" ? ana : other;
        if (user != "ana") {
            EXPECT_EQ(qorvex::test::logon(api, user), rc::ok);
        }
        EXPECT_EQ(api.f_AdicionaArquivo(path, "d", "", "CARLA", 0, "", "", false, false, 0, 0),
                  rc::ok);
        // The upload copy is deleted, so a file found later in the input folder can only have come
        // from the server.
        fs::remove(path);
        return api.IsnArquivo;
    }

    // One activation of the kind over task T1, as its thread runs it.
    void activate() {
        // The task is saved first because the session works from the stored configuration; edits
        // to tarefa have no effect until the next activate().
        ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa));
        TTratDownloads sessao(*controller);
        sessao.p_AtivarTratador();
    }

    // Without a name this is the folder itself; with one, the prefix is added, so callers pass the
    // short name they gave to send().
    std::string in(const std::string& name = {}) const {
        return dir.file("in") + (name.empty() ? "" : "/" + prefix + name);
    }
    // Tests that check the lines of a later activation delete this file before it, since otherwise
    // a line from the earlier one could satisfy the check.
    std::string events() const { return read_text(activity.data_folder + "Eventos0.log"); }
    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }
    std::string panels() const { return joined(pieces(0)); }

    std::string prefix;
    t_CfgTarefaEspecifica tarefa;
    quorvanel::TCustomQuorvanelApi ana;
    std::map<std::string, std::string> sent;
};

// The parameter is the number of simultaneous slots. The same expectations must hold when files
// arrive one after another and when they arrive side by side.
class DownloadsSlotsTest : public DownloadsTest, public ::testing::WithParamInterface<int> {};

TEST_P(DownloadsSlotsTest, EveryWaitingFileArrivesWholeOnceAndIsReported) {
    slots(GetParam());
    for (int i = 1; i <= 5; ++i) {
        // Sizes run from 200001 to 200005 bytes, each with its own seed, so content swapped or
        // mixed between slots would show in the comparison.
        send("f" + std::to_string(i) + ".txt",
             qorvex::test::random_content(200000 + static_cast<std::size_t>(i), i));
    }

    activate();

    std::vector<std::string> expected;
    for (const auto& [name, content] : sent) {
        expected.push_back(name);
        EXPECT_EQ(read_text(dir.file("in/" + name)), content) << name;
    }
    // names_in() also returns hidden names, so a reception temporary left behind would fail this
    // check.
    EXPECT_EQ(names_in(in()), expected) << "nothing else in the input folder, no temporary";
    const std::string shown = panels();
    EXPECT_TRUE(has(shown, "** Consulta Quorvanel (Filtro: Data Qualquer, Destino=CARLA, Origem= "
                           "Ref.Arq=" +
                               prefix +
                               "*, StatusDest=NaoRecebido, StatusLogon=Qualquer, "
                               "NumControle=0)"))
        << shown;
    EXPECT_TRUE(has(shown, ">>> Abrindo sessão Quorvanel <<<"));
    for (const auto& name : expected) {
        EXPECT_TRUE(has(shown, "A receber: " + name + ", Origem:ANA, Destino:CARLA")) << name;
        EXPECT_TRUE(has(shown, "==> Recepção/Decifração " + dir.file("in/" + name) + " Ok. "))
            << name;
    }
    // The checks in the loop only prove that each line appears at least once; a total of 5 rules
    // out a file reported twice.
    EXPECT_EQ(count(shown, "==> Recepção/Decifração "), 5) << shown;
    EXPECT_TRUE(has(shown, "5 Arquivos recebidos.")) << shown;
    EXPECT_TRUE(has(events(), "5 Arquivos recebidos."));
    EXPECT_FALSE(has(errors(), "!!!")) << errors();
    EXPECT_NE(
        f_LerIni(controller->config().task_file("T1"), "Downloads", "UltimaAtivacaoSessao", ""),
        "");

    // Marked received: the next activation lists nothing and reports no error.
    fs::remove(activity.data_folder + "Eventos0.log");
    // tarefa still asks for files not yet received. The query line must appear again, which shows
    // that the activation ran and found nothing.
    activate();
    EXPECT_TRUE(has(events(), "** Consulta Quorvanel")) << events();
    EXPECT_FALSE(has(events(), "A receber:"));
    // With nothing received the total line is left out; it does not appear with a zero.
    EXPECT_FALSE(has(events(), "Arquivos recebidos."));
    // Erros.log was not deleted in between, so this covers both activations.
    EXPECT_FALSE(has(errors(), "!!!")) << errors();
}

// Names the two variants "1slots" and "3slots" in the test output.
INSTANTIATE_TEST_SUITE_P(Slots, DownloadsSlotsTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& slots) {
                             return std::to_string(slots.param) + "slots";
                         });

TEST_F(DownloadsTest, FiltersChooseWhatIsListedAndShowInTheFilterLine) {
    // The ISN is kept for the last case, which selects this one file by number.
    const std::int64_t isn_b = send("b.txt");
    send("a.txt");
    send("c.txt", {}, "beta");
    // d.txt was received already (and its local copy is gone).
    const std::int64_t isn_d = send("d.txt");
    {
        // CARLA fetches d.txt directly, outside the agent, into another folder. The server then
        // counts it as received although the input folder never held it.
        quorvanel::TCustomQuorvanelApi carla;
        ASSERT_EQ(qorvex::test::logon(carla, "carla"), rc::ok);
        fs::create_directories(dir.file("elsewhere"));
        ASSERT_EQ(carla.f_ObtemArquivo(isn_d, dir.file("elsewhere")), rc::ok);
    }
    const std::string today = format_date_time(now(), "dd/mm/yyyy");

    // set changes a copy of the base task, received lists short names in sorted order, and line is
    // a fragment that the filter line must contain.
    struct Case {
        const char* what;
        std::function<void(t_CfgTarefaEspecifica&)> set;
        std::vector<std::string> received;
        std::string line;
    };
    // All files are sent today, which decides the date cases: "after today" and "before today"
    // both match nothing. In the ISN case the bracket closes right after the number, so the other
    // filters are not shown there.
    const std::vector<Case> cases = {
        {"date after today",
         [&](auto& t) { t.v_FiltroFlagData = 4, t.v_filtroDataRef = today; },
         {},
         "Data Maior " + today + ", Destino=CARLA"},
        {"date before today",
         [&](auto& t) { t.v_FiltroFlagData = 1, t.v_filtroDataRef = today; },
         {},
         "Data Menor " + today},
        {"between yesterday and today",
         [&](auto& t) {
             t.v_FiltroFlagData = 7;
             t.v_filtroDataRef = format_date_time(now() - 1, "dd/mm/yyyy");
             t.v_FiltroDataRefFinal = today;
             // As a fraction of a day, 0.99999 is 86399.136 seconds, or about 23:59:59, so the
             // range takes in files that entered at any time today.
             t.v_FiltroHorarioEntradaFinal = 0.99999;
         },
         {"a.txt", "b.txt", "c.txt"},
         "Data Entre " + format_date_time(now() - 1, "dd/mm/yyyy") + " e " + today},
        {"between two days and one day ago, kept in the task file",
         [&](auto& t) {
             t.v_FiltroFlagData = 7;
             t.v_filtroDataRef = format_date_time(now() - 2, "dd/mm/yyyy");
             // The range ends yesterday, so the files sent today fall outside it.
             t.v_FiltroDataRefFinal = format_date_time(now() - 1, "dd/mm/yyyy");
         },
         {},
         "Data Entre " + format_date_time(now() - 2, "dd/mm/yyyy") + " e " +
             format_date_time(now() - 1, "dd/mm/yyyy")},
        {"unreadable date means any",
         [&](auto& t) { t.v_FiltroFlagData = 0, t.v_filtroDataRef = "31/02/2026"; },
         {"a.txt", "b.txt", "c.txt"},
         "Data Qualquer, Destino=CARLA"},
        {"origin", [&](auto& t) { t.v_FiltroOrigem = "BETA"; }, {"c.txt"}, ", Origem=BETA Ref"},
        {"already received",
         [&](auto& t) { t.v_FiltroStatusDest = 1; },
         {"d.txt"},
         "StatusDest=JaRecebido"},
        {"one ISN",
         [&](auto& t) { t.v_FiltroIsn = static_cast<int>(isn_b); },
         {"b.txt"},
         "(Filtro: ISN=" + std::to_string(isn_b) + ")"},
    };
    const t_CfgTarefaEspecifica base = tarefa;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from the base each time keeps one case's filters from leaking into the next.
        tarefa = base;
        // Otherwise the first case that receives a, b and c would mark them received, and later
        // cases asking for files not yet received would find none.
        tarefa.v_NaoMarcaComoRx = true; // every case sees the same files
        c.set(tarefa);
        // Copies left by the previous case would spoil the folder listing and would also collide
        // with the files about to be received.
        fs::remove_all(in());
        fs::remove(activity.data_folder + "Eventos0.log");
        activate();
        std::vector<std::string> expected;
        for (const auto& name : c.received) {
            expected.push_back(prefix + name);
        }
        EXPECT_EQ(names_in(in()), expected);
        EXPECT_TRUE(has(events(), c.line)) << events();
    }
    EXPECT_FALSE(has(errors(), "!!!")) << errors();
}

TEST_F(DownloadsTest, CompanionFilesHoldFilesBack) {
    // Two rules at once. A .dat file waits until an .ok file of the same base name exists, and a
    // .txt file is held back while a .done file exists. The extensions are given with and without
    // a dot, and X.DAT matches "dat" despite its letter case.
    tarefa.v_NaoReceberSe = true;
    tarefa.v_Ext1NaoRecSe = "dat";
    tarefa.v_Ext2NaoRecSe = "ok";
    tarefa.v_ReceberSe = true;
    tarefa.v_Ext1RecSe = ".txt";
    tarefa.v_Ext2RecSe = "done";
    send("X.DAT");
    send("Y.txt");
    send("Z.txt");
    fs::create_directories(in());
    write_text(in("Y.done"), "");

    activate();

    EXPECT_FALSE(fs::exists(in("X.DAT")));
    EXPECT_FALSE(fs::exists(in("Y.txt")));
    // Z.txt falls under the same rule as Y.txt, but there is no Z.done to hold it back.
    EXPECT_TRUE(fs::exists(in("Z.txt")));
    EXPECT_TRUE(has(panels(),
                    "Arquivo " + prefix + "X.DAT não será recebido antes do " + prefix + "X.ok..."))
        << panels();
    EXPECT_TRUE(has(panels(), "Arquivo " + prefix + "Y.txt não será recebido pois já existe o " +
                                  prefix + "Y.done na pasta de entrada..."));

    // The companion arrives (in another letter case): X.DAT follows; Y.txt still waits.
    write_text(in("X.OK"), "");
    activate();
    EXPECT_EQ(read_text(in("X.DAT")), sent[prefix + "X.DAT"]);
    EXPECT_FALSE(fs::exists(in("Y.txt")));
}

TEST_F(DownloadsTest, CountAndSizeLimitsEndTheCycle) {
    slots(2);
    for (int i = 1; i <= 6; ++i) {
        // Six files of 1000 bytes each, so the limits below can be worked out by counting files.
        send("n" + std::to_string(i) + ".txt", std::string(1000, static_cast<char>('a' + i)));
    }
    tarefa.v_LimiteQuantidade = 3;
    activate();
    // The limit of 3 holds with two slots running: a reception under way in the other slot may not
    // push the total to 4.
    EXPECT_EQ(names_in(in()).size(), 3U);
    EXPECT_TRUE(has(events(), "3 Arquivos recebidos.")) << events();

    tarefa.v_LimiteQuantidade = 0;
    // After one file the total is 1000, still under 1500; the second brings it to 2000 and ends
    // the cycle. With the 3 files from before that makes 5, and one stays on the server.
    tarefa.v_LimiteTamanho = 1500; // reached with the second file
    activate();
    EXPECT_EQ(names_in(in()).size(), 5U);
}

TEST_F(DownloadsTest, RemovalModeRemovesAndCountsFilesAlreadyPurged) {
    send("r1.txt");
    send("r2.txt");
    // With this setting the activation deletes the listed files at the server and brings nothing
    // into the input folder.
    tarefa.v_AcaoSobreListaArqDisp = alExcluir;
    activate();
    EXPECT_FALSE(fs::exists(in("r1.txt")));
    EXPECT_TRUE(has(panels(), "A excluir: " + prefix + "r1.txt, Origem:ANA")) << panels();
    EXPECT_TRUE(has(panels(), "==> Exclusão arquivo " + prefix + "r2.txt Ok."));
    EXPECT_TRUE(has(panels(), "2 Arquivos excluídos."));

    // Listed among the purged files, they are not removed again but count as done.
    fs::remove(activity.data_folder + "Eventos0.log");
    // The files removed above are now found through the purge search, which also adds ", Arquivos
    // em Expurgo" to the filter line.
    tarefa.v_FiltroPesquisaExpurgo = true;
    tarefa.v_FiltroStatusDest = 0;
    activate();
    const std::string log = events();
    EXPECT_TRUE(has(log, "Arquivo " + prefix + "r1.txt já está em expurgo!")) << log;
    EXPECT_TRUE(has(log, "Arquivo " + prefix + "r2.txt já está em expurgo!"));
    EXPECT_TRUE(has(log, ", Arquivos em Expurgo)"));
    EXPECT_FALSE(has(log, "A excluir:"));
    // The total is still 2 although no "A excluir:" line was written: files already purged are
    // included in it.
    EXPECT_TRUE(has(log, "2 Arquivos excluídos."));
    EXPECT_FALSE(has(errors(), "!!!")) << errors();
}

TEST_F(DownloadsTest, AFileAlreadyInTheInputFolderIsKeptOrReported) {
    send("e.txt");
    fs::create_directories(in());
    // The local content differs from what was sent, so the later reads show whether the file was
    // overwritten.
    write_text(in("e.txt"), "local");

    activate();
    EXPECT_EQ(read_text(in("e.txt")), "local");
    // The collision is reported as error 129 in the error log and as one error in the panel total.
    EXPECT_TRUE(has(errors(), "!!! Erro 129 ao obter arquivo " + prefix + "e.txt (")) << errors();
    EXPECT_TRUE(has(errors(), "*** Erro Obtendo arquivo: 129 - "));
    EXPECT_TRUE(has(panels(), "!!! 1 Erros... !!!"));

    tarefa.v_IgnoraErroArqRxJaExistente = true;
    fs::remove(activity.data_folder + "Eventos0.log");
    // The failed reception left the file waiting at the server, so this activation meets the same
    // collision without a new send().
    activate();
    EXPECT_EQ(read_text(in("e.txt")), "local");
    EXPECT_TRUE(has(events(), "==> Recepção/Decifração  Ok. \"" + prefix +
                                  "e.txt\" Já existia na "
                                  "pasta " +
                                  in() + "/. Foi mantido o arquivo existente."))
        << events();
    // A file kept because it already existed counts as received.
    EXPECT_TRUE(has(events(), "1 Arquivos recebidos."));
}

// The service offers again a file this agent already received whole, its mark lost (a service
// that failed or was killed in between): known by its recorded ISN even after the consumer took
// the first copy away, or by the same name, size and SHA-256 in the input folder. Marked, not
// delivered a second time; a file of that name with other content stays an error.
TEST_F(DownloadsTest, AFileAlreadyReceivedIsMarkedAndNotDeliveredTwice) {
    const std::int64_t taken = send("levado.txt");
    const std::int64_t here = send("aqui.txt");
    const std::int64_t other = send("outro.txt");
    fs::create_directories(in());
    const TRegistroRecepcoes record(activity.data_folder, "T1");
    ASSERT_TRUE(record.f_Registra(taken, in("levado.txt")));
    write_text(in("aqui.txt"), sent.at(prefix + "aqui.txt"));
    write_text(in("outro.txt"), "outro conteúdo");

    activate();

    EXPECT_FALSE(fs::exists(in("levado.txt"))) << "not delivered again";
    EXPECT_EQ(read_text(in("aqui.txt")), sent.at(prefix + "aqui.txt"));
    EXPECT_EQ(read_text(in("outro.txt")), "outro conteúdo");
    const std::string log = events();
    EXPECT_TRUE(has(log, "\"" + prefix + "levado.txt\" já fora recebido (ISN " +
                             std::to_string(taken) + ") em " + in("levado.txt") +
                             "; marcado como recebido, sem nova entrega."))
        << log;
    EXPECT_TRUE(
        has(log, "\"" + prefix + "aqui.txt\" já fora recebido (ISN " + std::to_string(here) + ")"));
    EXPECT_TRUE(has(errors(), "!!! Erro 129 ao obter arquivo " + prefix + "outro.txt ("))
        << errors();
    EXPECT_FALSE(record.f_Caminho(taken));
    // Marked: only the true conflict is still offered.
    quorvanel::TCustomQuorvanelApi carla;
    ASSERT_EQ(qorvex::test::logon(carla, "carla"), rc::ok);
    std::vector<std::int64_t> waiting;
    while (carla.f_ConsultaArquivos("CARLA", "", prefix + "*", 2, 0, 6, 0, 0, false, 0, false, 0,
                                    "", 0, 0, 6, false, 0, false, 0, 0) == rc::ok) {
        waiting.push_back(carla.IsnArquivo);
        if (!carla.Continua) {
            break;
        }
    }
    EXPECT_EQ(waiting, std::vector<std::int64_t>{other});

    // A reception of its own records nothing once its mark went through.
    const std::int64_t fresh = send("novo.txt");
    activate();
    EXPECT_EQ(read_text(in("novo.txt")), sent.at(prefix + "novo.txt"));
    EXPECT_TRUE(has(read_text(record.arquivo()), "+" + std::to_string(fresh) + "\t"));
    EXPECT_FALSE(record.f_Caminho(fresh));
}

// The service is killed once the file holds its name, before the mark reaches it: the failed
// mark is an error line ahead of the reception's "Ok" line, and when the service is back and
// offers the file again, its first copy already taken by the consumer, it is marked and not
// delivered a second time.
TEST_F(DownloadsTest, AMarkTheServiceNeverGotIsLoggedAndMadeWhenTheFileIsOfferedAgain) {
    const std::int64_t isn = send("marca.txt");
    fs::create_directories(in());
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, in().c_str(), IN_MOVED_TO), 0);
    auto& service = *qorvex::test::shared().server;
    std::thread killer([&] {
        // Woken ahead of every ordinary thread, so on a busy machine the kill still comes
        // between the rename and the mark's round trip (allowed as root; otherwise the race is
        // only likelier to be lost).
        const sched_param urgent{.sched_priority = 1};
        ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &urgent);
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 30000) == 1) {
            service.kill_now();
        }
    });

    activate();
    killer.join();
    ::close(watch);
    ASSERT_TRUE(service.start());

    const std::string log = events();
    const std::string failed = "!!! Arquivo " + prefix + "marca.txt (ISN " + std::to_string(isn) +
                               ") recebido em " + in("marca.txt") +
                               ", mas não marcado como recebido: ";
    const std::string done = "==> Recepção/Decifração " + in("marca.txt") + " Ok.";
    ASSERT_TRUE(has(log, failed)) << log;
    ASSERT_TRUE(has(log, done)) << log;
    EXPECT_LT(log.find(failed), log.find(done)) << "the reception is told done after its mark";
    EXPECT_TRUE(has(errors(), failed));

    fs::remove(in("marca.txt"));
    activate();
    EXPECT_FALSE(fs::exists(in("marca.txt"))) << "delivered a second time";
    EXPECT_TRUE(has(events(), "\"" + prefix + "marca.txt\" já fora recebido (ISN " +
                                  std::to_string(isn) + ")"))
        << events();
}

TEST_F(DownloadsTest, RefusedProcessingBeforeTheReceptionKeepsTheFileWaiting) {
    send("p.txt");
    const std::string stamp_file = controller->config().task_file("T1");
    // A reference into tarefa, so changes made through it are saved and used by the next
    // activate().
    auto& rx = tarefa.v_ProcAdicTxRxQuorvanel.v_Rx;
    // A program that cannot start refuses.
    rx.v_Antes.v_PorGrupo = {true, dir.file("missing-program"), 0};
    activate();
    EXPECT_FALSE(fs::exists(in("p.txt")));
    // The group program runs before the query, so its refusal ends the activation with nothing
    // listed.
    EXPECT_FALSE(has(events(), "** Consulta Quorvanel")) << "nothing listed";
    // The default "none" comes back only when the key is missing, which shows that the refused
    // activation left no time stamp.
    EXPECT_EQ(f_LerIni(stamp_file, "Downloads", "UltimaAtivacaoSessao", "none"), "none");

    rx.v_Antes.v_PorGrupo.v_Executar = false;
    // The per-file program runs after the listing. Its refusal holds back that one file, while the
    // query and the time stamp go ahead as usual.
    rx.v_Antes.v_PorCadaArquivo = {true, dir.file("missing-program"), 0};
    activate();
    EXPECT_FALSE(fs::exists(in("p.txt")));
    EXPECT_TRUE(has(events(), "A receber: " + prefix + "p.txt")) << events();
    EXPECT_NE(f_LerIni(stamp_file, "Downloads", "UltimaAtivacaoSessao", "none"), "none");

    // Not received, so still waiting for the next activation.
    rx.v_Antes.v_PorCadaArquivo.v_Executar = false;
    activate();
    // Neither refusal marked the file as received, so it arrives now without being sent again.
    EXPECT_EQ(read_text(in("p.txt")), sent[prefix + "p.txt"]);
}

// Kills and starts again its own service just before the second file: a service that keeps its
// sessions in memory then knows no token given before.
class TTratReiniciaServico : public TTratDownloads {
public:
    TTratReiniciaServico(TAgenteTratador& controller, qorvex::test::ServerProcess& server)
        : TTratDownloads(controller), server_(server) {}
    int f_ObtemDecifraColocaNaFila(TQrvResult& r, const std::string& tarefa,
                                   const t_CfgTarefaEspecifica& cfg) override {
        if (++files_ == 2) {
            server_.kill_now();
            EXPECT_TRUE(server_.start());
        }
        return TTratDownloads::f_ObtemDecifraColocaNaFila(r, tarefa, cfg);
    }

private:
    qorvex::test::ServerProcess& server_;
    int files_ = 0;
};

// The files of one listing share a logged-on control (the listing keeps its own): when the
// service drops its session between two files, the control logs on again once and the files go
// on, each received whole and marked.
TEST_F(DownloadsTest, AKeptControlWhoseSessionTheServiceDroppedLogsOnAgainOnce) {
    auto server = qorvex::test::own_server(dir.path() / "svc");
    ASSERT_TRUE(server->start()) << server->log();
    const auto config = [&](const std::string& user) {
        return qorvex::test::client_config(dir.path() / "svc", user, server->port(),
                                           qorvex::test::shared().cert);
    };
    configure([&](t_CfgMonGenerico& cfg) {
        cfg.v_NomeCfgQuorvanel = config("carla");
        cfg.v_QtdMaxSimult.fill(1);
    });
    quorvanel::TCustomQuorvanelApi sender;
    sender.ArqConfigPadrao = config("ana");
    ASSERT_EQ(sender.f_AbreSessao("ACME", "ana", "senha-ana"), rc::ok);
    fs::create_directories(dir.file("out"));
    for (int i = 0; i < 3; ++i) {
        const std::string name = prefix + "k" + std::to_string(i) + ".txt";
        write_text(dir.file("out/" + name), name);
        ASSERT_EQ(sender.f_AdicionaArquivo(dir.file("out/" + name), "", "", "CARLA", 0, "", "",
                                           false, false, 0, 0),
                  rc::ok);
    }
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", tarefa));
    {
        TTratReiniciaServico sessao(*controller, *server);
        sessao.p_AtivarTratador();
    }
    for (int i = 0; i < 3; ++i) {
        const std::string name = prefix + "k" + std::to_string(i) + ".txt";
        EXPECT_EQ(read_text(dir.file("in/" + name)), name) << errors();
    }
    // The listing's, the files' control, and that control once more after the restart.
    const std::string log = server->log();
    std::size_t logons = 0;
    for (auto at = log.find("logon CARLA@ACME"); at != std::string::npos;
         at = log.find("logon CARLA@ACME", at + 1)) {
        ++logons;
    }
    EXPECT_EQ(logons, 3U) << log;
}

TEST_F(DownloadsTest, QuietModeKeepsTheFilterLineAndTheOutcomes) {
    // Reverses the value from SetUp, where these messages are left on so that the other tests can
    // check them.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_SupMsgPrev = true; });
    send("q.txt");
    activate();
    const std::string shown = panels();
    EXPECT_TRUE(has(shown, "** Consulta Quorvanel (Filtro: ")) << shown;
    EXPECT_TRUE(has(shown, "==> Recepção/Decifração " + in("q.txt") + " Ok."));
    // Quiet mode drops the session opening, the announcement of each file and the closing total.
    for (const char* line :
         {">>> Abrindo sessão Quorvanel <<<", "A receber:", "Arquivos recebidos."}) {
        EXPECT_FALSE(has(shown, line)) << line;
    }
}

} // namespace
} // namespace qorvex::agent::test
