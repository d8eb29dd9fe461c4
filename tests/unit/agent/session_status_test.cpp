// What the panels read: event lines in the list and the logs, the publication of pieces, the
// restart of an activation, the status files and the transfer-progress files.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/session/progress_file.h"
#include "session_test_kind.h"
#include "shared/datetime.h"

namespace qorvex::agent::test {
namespace {

using std::chrono::milliseconds;

// Works on kind 3, whose published pieces and status file lie in the folder TrComand.tty.
class SessionStatusTest : public SessionFixture {
protected:
    // With the clock fixed, event lines can be compared as whole text. The fields are year, month,
    // day, so this moment is printed day first, as "08/01/2024 10:20:05". The dereference relies
    // on the date being valid.
    SessionStatusTest() { set_now(*try_encode_date_time({2024, 1, 8, 10, 20, 5, 0})); }

    std::string folder() const { return fms() + "TrComand.tty/"; }
    // The waiting list. Tests expect it to be gone once its lines have been published as numbered
    // pieces.
    std::string list_file() const { return folder() + "TrComand.lst"; }
};

TEST_F(SessionStatusTest, EventLinesReachTheListTheEventLogAndTheErrorLog) {
    TTratTeste sessao(*controller);
    // The calls differ in their flags: the first sends the line to the error log as well, the
    // fourth marks it as progress, the fifth keeps it out of the event log. Here the tab comes out
    // as "|" while the line feed stays in the list.
    sessao.p_LinhaEvento(false, "a\tb\nc", "T1", false, false);
    sessao.p_LinhaEvento(false, "50%", "T1", true, false);
    sessao.p_LinhaEvento(false, "passageira", "T1", false, true);
    sessao.p_LinhaEvento(true, "falhou", "T2", false, false);
    // The FTP status method is fetched as a callable and used with a null first argument. Its text
    // already ends in CR LF, and the expected list shows one line ending, not two.
    sessao.f_MetodoStatusFtp()(nullptr, false, "226 ok\r\n", "T3", false, false);
    // Publishes whatever still waits for the period, so that the pieces read next hold all five
    // lines.
    sessao.p_GravaListaTty();

    // Joined because the split into pieces depends on timing; the order of the lines does not.
    const std::string text = joined(pieces(3));
    EXPECT_EQ(text, "08/01/2024 10:20:05 : [T1] a|b\nc\r\n"
                    "08/01/2024 10:20:05 : [T1] 50%<<progresso>>\r\n"
                    "08/01/2024 10:20:05 : [T1] passageira\r\n"
                    "08/01/2024 10:20:05 : [T2] falhou\r\n"
                    "08/01/2024 10:20:05 : [T3] 226 ok\r\n");
    EXPECT_FALSE(std::filesystem::exists(list_file()));

    // The number in the name is the kind: the fixture gives each kind its own event log, while
    // Erros.log is common to them.
    const std::string events = qorvex::test::read_text(activity.data_folder + "Eventos3.log");
    EXPECT_NE(events.find("[T1] a|b"), std::string::npos);
    EXPECT_NE(events.find("[T2] falhou"), std::string::npos);
    EXPECT_EQ(events.find("progresso"), std::string::npos); // progress lines are not logged
    EXPECT_EQ(events.find("passageira"), std::string::npos);
    const std::string errors = qorvex::test::read_text(activity.data_folder + "Erros.log");
    EXPECT_NE(errors.find("[T2] falhou"), std::string::npos);
    // None of the three T1 lines had the error flag, so the error log must not mention T1 at all.
    EXPECT_EQ(errors.find("[T1]"), std::string::npos);
}

TEST_F(SessionStatusTest, AdditionalProceduresWriteThroughTheSession) {
    TTratTeste sessao(*controller);
    t_CfgTarefaEspecifica tarefa;
    tarefa.v_TarefaChave = "T";
    // The class name "../fora" leads out of its folder and is expected to be refused.
    const t_CfgProcAdic classe_recusada{true, "../fora", 1};
    // The refusal comes back as false, not as an exception, and is reported under the task's key.
    // The checks below want that line both in the published list and in the error log.
    EXPECT_FALSE(sessao.f_ExecutarProcAdic(classe_recusada, smAntesTodosTx, tarefa, true));
    sessao.p_GravaListaTty();
    EXPECT_NE(joined(pieces(3)).find("[T] !!!Erro f_ExecutaClasse:"), std::string::npos);
    EXPECT_NE(qorvex::test::read_text(activity.data_folder + "Erros.log")
                  .find("[T] !!!Erro f_ExecutaClasse:"),
              std::string::npos);
}

TEST_F(SessionStatusTest, PiecesComeAtOnceAfterAQuietPeriodByTheTimerOtherwiseAndNeverChange) {
    // Long beside the time one publication takes on a loaded machine.
    constexpr std::uint32_t kPeriod = 2000;
    TTratTeste sessao(*controller);
    // Replaces the 5000 ms that the constructor took from the script.
    sessao.set_publicacao(kPeriod);
    // Text of each piece as it was first read, by zero-based index.
    std::map<int, std::string> first_seen;
    auto look = [&] {
        const auto now_pieces = pieces(3);
        for (std::size_t i = 0; i < now_pieces.size(); ++i) {
            // emplace leaves an existing entry alone, so later looks do not overwrite the first
            // reading. A piece rewritten after publication would then differ from its entry in the
            // final comparison.
            first_seen.emplace(static_cast<int>(i), now_pieces[i]);
        }
        return now_pieces.size();
    };

    // Nothing published for longer than the period: the line goes out at once.
    sessao.p_LinhaEvento(false, "A", "", false, false);
    // Piece 1 holds A alone. The count is asserted because the following steps build on it.
    ASSERT_EQ(look(), 1u);
    // Right after a publication a line waits.
    sessao.p_LinhaEvento(false, "B", "", false, false);
    EXPECT_EQ(look(), 1u);
    // Lines that keep coming are published once the period has passed, timer or not.
    std::this_thread::sleep_for(milliseconds(kPeriod + 100));
    // Writing C finds the period over and publishes at once, taking the waiting B along: piece 2
    // holds both. The loop has not been pumped yet, so the timer cannot have done it.
    sessao.p_LinhaEvento(false, "C", "", false, false);
    ASSERT_EQ(look(), 2u);
    // The last line waits for the timer, which runs with the session's loop.
    sessao.p_LinhaEvento(false, "D", "", false, false);
    ASSERT_EQ(look(), 2u);
    // Start of the 20 s bound on the wait, ten times the period, so that a timer that does not
    // fire fails the test instead of hanging it.
    const auto written = std::chrono::steady_clock::now();
    while (look() < 3 && std::chrono::steady_clock::now() - written < std::chrono::seconds(20)) {
        // Pumping the loop is what lets the timer fire; merely sleeping here would leave D
        // unpublished.
        loop.run_once(milliseconds(20));
    }
    ASSERT_EQ(look(), 3u);

    const auto final_pieces = pieces(3);
    ASSERT_EQ(final_pieces.size(), 3u);
    EXPECT_NE(final_pieces[0].find("] A\r\n"), std::string::npos);
    EXPECT_NE(final_pieces[1].find("] B\r\n"), std::string::npos);
    EXPECT_NE(final_pieces[1].find("] C\r\n"), std::string::npos);
    EXPECT_NE(final_pieces[2].find("] D\r\n"), std::string::npos);
    // Compares the first reading of each piece with its last. The message adds 1 because files are
    // numbered from 1 and the map from 0.
    for (const auto& [index, text] : first_seen) {
        EXPECT_EQ(final_pieces[static_cast<std::size_t>(index)], text) << "piece " << index + 1;
    }
    // The session's own number agrees with the last file, 3.tty.
    EXPECT_EQ(sessao.OrdTty(), 3);
}

TEST_F(SessionStatusTest, AnActivationPublishesEverythingAndTheNextOneStartsAfresh) {
    // Opens all hours for kind 3, so the fixed time of 10:20 falls inside its activation window.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao[3] = sempre_aberta(); });
    int round = 0;
    std::string during;
    // Setting this replaces the task loop. The status is read from inside the activation, since
    // both values are different again once it has ended. `round` is captured by reference, so the
    // same script serves both activations.
    roteiro.sessao = [&](TTratTeste& sessao) {
        during = status(3, "Sinalizacao") + "/" + status(3, "StatusBar");
        sessao.p_LinhaEvento(false, "rodada " + std::to_string(round), "T", false, false);
    };
    round = 1;
    // Zero makes the kind due. With an interval of 600000 the second check would otherwise come
    // too soon after the first.
    controller->v_UltimaAtivacao(3) = 0;
    run_check(3);
    // Published at the end of the activation, well before the 5 s period.
    const auto first = pieces(3);
    ASSERT_FALSE(first.empty());
    const std::string first_text = joined(first);
    EXPECT_NE(first_text.find("============ Reativando processamento teste ============"),
              std::string::npos);
    EXPECT_NE(first_text.find("[T] rodada 1"), std::string::npos);
    EXPECT_NE(first_text.find("............ Passou ativação teste ............"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(list_file()));
    // State 2 with its text while running; the next check expects 0 after the end.
    EXPECT_EQ(during, "2/Executando...");
    EXPECT_EQ(status(3, "Sinalizacao"), "0");
    EXPECT_EQ(status(3, "Caption"), "Processa arquivos de COMANDOS");
    EXPECT_NE(status(3, "Sessao"), "<none>");
    EXPECT_NE(f_LerIni(fms() + "Monitor.ini", "Monitor", "Sessao", ""), "");

    // A stale piece beyond the numbering, and the next activation.
    qorvex::test::write_text(folder() + "7.tty", "velha");
    round = 2;
    controller->v_UltimaAtivacao(3) = 0;
    run_check(3);
    const std::string second = joined(pieces(3));
    EXPECT_NE(second.find("[T] rodada 2"), std::string::npos);
    // The new activation numbers its pieces from 1 again, and the lines of round 1 must not
    // survive in them.
    EXPECT_EQ(second.find("rodada 1"), std::string::npos);
    // Looked up directly because pieces() stops at the first missing number and would overlook a
    // leftover 7.tty.
    EXPECT_FALSE(std::filesystem::exists(folder() + "7.tty"));
}

TEST_F(SessionStatusTest, TheStatusFileSaysWhetherTheKindIsEnabled) {
    TTratTeste sessao(*controller);
    // Set by hand, without an activation, to show that the status file takes over the session's
    // current values.
    sessao.v_Sinalizacao = 2;
    sessao.p_SetTextStatus("trabalhando");
    // The argument becomes the "Ativo" entry: false is written as "Não".
    sessao.p_SinalizaParaMonitorLumicGen(false);
    EXPECT_EQ(status(3, "Sinalizacao"), "2");
    EXPECT_EQ(status(3, "StatusBar"), "trabalhando");
    EXPECT_EQ(status(3, "Ativo"), "Não");
    // The activity signal went out too.
    EXPECT_NE(f_LerIni(fms() + "Monitor.ini", "Monitor", "GetTickCount", ""), "");
}

TEST_F(SessionStatusTest, ProgressReportsBecomeFilesByDirection) {
    const std::string fields =
        "ServerIP=10.1.2.3\nServerPort=8080\nContexto=Ctx A\nUsrLogon=u/x\nISN=42\n"
        "Op=Transferindo\n";
    struct Case {
        const char* tr;
        const char* folder; // empty: no file
    };
    const Case cases[] = {{"Upload", "Progresso/Uploads/"},
                          {"Download", "Progresso/Downloads/"},
                          {"Outro", ""},
                          {"", ""}};
    TTratTeste sessao(*controller);
    for (const Case& c : cases) {
        // Clears the previous case's output; without it an old file could satisfy the check, and
        // the cases that expect no folder at all would fail.
        std::filesystem::remove_all(fms() + "Progresso");
        sessao.p_OnProgressTransferencias(std::string("Tr=") + c.tr + "\n" + fields);
        const std::string expected = fms() + c.folder + "0A0102031F90!Ctx+A!u%2Fx!42.PFT";
        // An unknown or empty direction must not even create the Progresso folder, which is why
        // the folder itself is checked.
        if (std::string(c.folder).empty()) {
            EXPECT_FALSE(std::filesystem::exists(fms() + "Progresso")) << c.tr;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(expected)) << c.tr;
        // The report's fields are kept in their order under one section, with LF turned into CR
        // LF. Values stay as they came; the encoding applies to the file name alone.
        EXPECT_EQ(qorvex::test::read_text(expected),
                  std::string("[Progresso]\r\nTr=") + c.tr +
                      "\r\nServerIP=10.1.2.3\r\nServerPort=8080\r\nContexto=Ctx A\r\n"
                      "UsrLogon=u/x\r\nISN=42\r\nOp=Transferindo\r\n");
    }
    // Each report replaces the file; a port that is not a number counts as 0.
    sessao.p_OnProgressTransferencias("Tr=Upload\nServerIP=10.1.2.3\nServerPort=x\nISN=1\nOp=A");
    // Same address, port, context, logon and ISN as the report before, hence the same file name:
    // the "x" port gives 0000 and the missing fields give "!!!". Reading B proves that the later
    // report won.
    sessao.p_OnProgressTransferencias("Tr=Upload\nServerIP=10.1.2.3\nServerPort=x\nISN=1\nOp=B");
    EXPECT_EQ(f_LerIni(fms() + "Progresso/Uploads/0A0102030000!!!1.PFT", "Progresso", "Op", ""),
              "B");
}

} // namespace
} // namespace qorvex::agent::test
