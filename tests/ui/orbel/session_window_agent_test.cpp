// The session window over what a real agent controller publishes: its scripted session kind
// writes event lines through the session framework, which publishes the pieces and status file.

#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "session_host.h"
#include "session_test_kind.h"

namespace qorvex::ui::test {
namespace {

using agent::test::TTratTeste;

// Publishes event lines through an agent controller with a scripted session, then checks how the
// session window reads them back. ativa stores the script and runs the check that publishes;
// atualiza hands the published folder and signal value to the host, so ativa has to come first.
// The window keeps what it has read between refreshes, which is why the tests refresh the same
// host after a mode change or a new round. Aggregated, all task messages share one list; otherwise
// each task has a page.
class SessionWindowAgentTest : public agent::test::SessionFixture {
protected:
    SessionWindowAgentTest() {
        // Index 3 is the one that v_UltimaAtivacao, run_check and status use below; the four have
        // to agree.
        configure([](agent::t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao[3] = sempre_aberta(); });
    }

    std::string pasta() const { return fms() + "TrComand.tty"; }

    void ativa(std::function<void(TTratTeste&)> linhas) {
        roteiro.sessao = std::move(linhas);
        // Clearing the last activation lets a second call in the same test run the session again
        // without a wait.
        controller->v_UltimaAtivacao(3) = 0;
        run_check(3);
    }

    void atualiza(SessionHost& host) {
        // std::stoi throws on an empty or non-numeric value, so a refresh before anything was
        // published fails the test here.
        host.atualiza(pasta(), std::stoi(status(3, "Sinalizacao")));
    }
};

// The fourth argument marks progress. T2's ordinary message sits between two progress lines, so
// the last message and the last progress differ and a mix-up of the two would show.
void uma_rodada(TTratTeste& s) {
    s.p_LinhaEvento(false, "recebido a.txt", "T1", false, false);
    s.p_LinhaEvento(false, "linha um\nlinha dois", "T1", false, false);
    s.p_LinhaEvento(false, "50%", "T2", true, false);
    s.p_LinhaEvento(false, "enviado b.txt", "T2", false, false);
    s.p_LinhaEvento(false, "75%", "T2", true, false);
}

TEST_F(SessionWindowAgentTest, AggregatedEveryEventLandsInDetalhesWithItsTask) {
    ativa(uma_rodada);
    SessionHost host(true);
    atualiza(host);

    const auto detalhes = host.rows("lvTarefas");
    EXPECT_TRUE(any_contains(detalhes, QStringLiteral("¦T1¦ recebido a.txt")));
    // The message's line break went on in a line of its own, appended to its row.
    EXPECT_TRUE(any_contains(detalhes, QStringLiteral("¦T1¦ linha um|linha dois")));
    EXPECT_TRUE(any_contains(detalhes, QStringLiteral("¦T2¦ enviado b.txt")));
    // The session's own lines have no task, hence the two bars side by side.
    EXPECT_TRUE(any_contains(detalhes, QStringLiteral("¦¦ ============ Reativando")));
    EXPECT_FALSE(any_contains(detalhes, QStringLiteral("%")));
    // The single tab is Detalhes: aggregated, T1 and T2 get no pages.
    EXPECT_EQ(host.control<QTabWidget>("pcTarefas")->count(), 1);

    // The activity row holds just the first line of the message; "linha dois" went to the row in
    // lvTarefas alone.
    EXPECT_TRUE(
        host.activity(QStringLiteral("T1")).startsWith(QStringLiteral("T1¦Ativa¦ linha um¦")));
    // Progress never reaches the lists, only the status bar.
    EXPECT_TRUE(
        host.activity(QStringLiteral("T2")).startsWith(QStringLiteral("T2¦Ativa¦ enviado b.txt¦")));
    // The later progress replaces the earlier one: 75% stands where 50% was.
    EXPECT_TRUE(
        host.control<QLabel>("stStatusTab")->text().endsWith(QStringLiteral(" : [T2] 75%")));

    EXPECT_EQ(host.control<QLabel>("stStatus")->text(),
              QString::fromStdString(status(3, "StatusBar")));
    EXPECT_EQ(host.led->f_Preenchimento(), QColor(Qt::green));
    EXPECT_TRUE(host.erros.isEmpty()) << host.erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SessionWindowAgentTest, PerTaskEventsGoToTheirPagesAndSessionLinesToDetalhes) {
    ativa(uma_rodada);
    SessionHost host(false);
    atualiza(host);

    const auto detalhes = host.rows("lvTarefas");
    EXPECT_TRUE(any_contains(detalhes, QStringLiteral("¦¦ ============ Reativando")));
    EXPECT_FALSE(any_contains(detalhes, QStringLiteral("¦T1¦")));
    EXPECT_FALSE(any_contains(detalhes, QStringLiteral("linha dois")));
    // Column 1 is the task, which is empty for the session lines left in this list.
    EXPECT_TRUE(host.control<QTableView>("lvTarefas")->isColumnHidden(1));

    const QString t1 = host.memo(QStringLiteral("T1"));
    // The page leaves out "[T1]" but keeps the message's own leading blank, hence two blanks after
    // the colon.
    EXPECT_TRUE(t1.contains(QStringLiteral(" :  recebido a.txt\n")));
    EXPECT_TRUE(t1.endsWith(QStringLiteral(" :  linha um\nlinha dois")));
    const QString t2 = host.memo(QStringLiteral("T2"));
    EXPECT_TRUE(t2.endsWith(QStringLiteral(" :  enviado b.txt")));
    EXPECT_FALSE(t2.contains(QStringLiteral("%")));
    // Here progress shows in the label of the task's own page, apart from its memo.
    EXPECT_TRUE(host.page_status(QStringLiteral("T2")).endsWith(QStringLiteral(" :  75%")));

    // Task pages keep their tabs hidden until the task is picked in lvAtividades.
    auto* pc = host.control<QTabWidget>("pcTarefas");
    int t1_index = -1;
    ASSERT_TRUE(host.janela->f_IndTsTarefa(QStringLiteral("T1"), t1_index));
    EXPECT_FALSE(pc->isTabVisible(t1_index));
    EXPECT_TRUE(
        host.activity(QStringLiteral("T2")).startsWith(QStringLiteral("T2¦Ativa¦ enviado b.txt¦")));

    // Switching to aggregate mode reads everything again, into Detalhes, and drops the pages.
    host.janela->p_DefineAgregado(true);
    // Nothing new was published since the last refresh, so T1's rows can appear in the list only
    // if the pieces are read again from the start.
    atualiza(host);
    EXPECT_TRUE(any_contains(host.rows("lvTarefas"), QStringLiteral("¦T1¦ linha um|linha dois")));
    EXPECT_EQ(pc->count(), 1);
    EXPECT_TRUE(host.erros.isEmpty()) << host.erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SessionWindowAgentTest, ARestartedSessionIsReadAgainAndQuietTasksShowInativa) {
    ativa([](TTratTeste& s) {
        s.p_LinhaEvento(false, "rodada 1", "T1", false, false);
        s.p_LinhaEvento(false, "rodada 1", "T2", false, false);
    });
    SessionHost host(false);
    atualiza(host);
    ASSERT_TRUE(host.memo(QStringLiteral("T2")).contains(QStringLiteral("rodada 1")));
    const auto antes = host.rows("lvTarefas");
    // A refresh with nothing new changes nothing.
    atualiza(host);
    EXPECT_EQ(host.rows("lvTarefas"), antes);
    // A count, not a mere search: a second reading of the same piece would append the line twice.
    EXPECT_EQ(host.memo(QStringLiteral("T1")).count(QStringLiteral("rodada 1")), 1);

    // The second round writes for T1 alone, which leaves T2 known to the window but absent from
    // the new pieces.
    ativa([](TTratTeste& s) { s.p_LinhaEvento(false, "rodada 2", "T1", false, false); });
    atualiza(host);
    EXPECT_FALSE(any_contains(host.rows("lvTarefas"), QStringLiteral("rodada 1")));
    EXPECT_TRUE(host.memo(QStringLiteral("T1")).contains(QStringLiteral("rodada 2")));
    EXPECT_FALSE(host.memo(QStringLiteral("T1")).contains(QStringLiteral("rodada 1")));
    EXPECT_TRUE(
        host.activity(QStringLiteral("T1")).startsWith(QStringLiteral("T1¦Ativa¦ rodada 2¦")));
    // T2's activity row outlives the restart with its last message and changes from "Ativa" to
    // "Inativa!", while its page goes.
    EXPECT_TRUE(
        host.activity(QStringLiteral("T2")).startsWith(QStringLiteral("T2¦Inativa!¦ rodada 1¦")));
    EXPECT_EQ(host.page(QStringLiteral("T2")), nullptr);
    EXPECT_TRUE(host.erros.isEmpty()) << host.erros.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace qorvex::ui::test
