// When a session kind runs: its activation window, its interval, manual activation, and when a
// task operation is due.

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/session/periodicity.h"
#include "platform/tick.h"
#include "session_test_kind.h"
#include "shared/datetime.h"

namespace qorvex::agent::test {
namespace {

// 07/01/2024 was a Sunday: weekday d is that day + d.
TDateTime day_at(int weekday, int hour, int minute, int second = 0) {
    // Weekday 1 gives 8 January, so day_at(1, 10, 20) is Monday 10:20. The result is dereferenced
    // unchecked, so weekday must be 0 to 6 and the time valid.
    return *try_encode_date_time({2024, 1, 7 + weekday, hour, minute, second, 0});
}

// A TDateTime counts days, so one minute is 1/1440 of its unit.
constexpr double kMinute = 1.0 / 1440.0;

struct WindowCase {
    const char* name;
    int weekday;
    int hour, minute, second;
    int cell_weekday; // where the cell below is put (the clock's day unless said)
    // Holds whether the hour is open, its first and last minute, and its own interval in minutes,
    // where 0 falls back to the kind's general interval.
    t_JanHora cell;
    std::int64_t tempo_dorme_ms;
    // Subtracted from the clock; a negative value puts the last activation in the future.
    double last_minutes_ago;
    bool runs;
    const char* status;
};

class SessionWindowTest : public SessionFixture,
                          public ::testing::WithParamInterface<WindowCase> {};
using SessionKindTest = SessionFixture;

TEST_P(SessionWindowTest, RunsOnlyInsideItsWindowOnceItsIntervalHasPassed) {
    const WindowCase& c = GetParam();
    const TDateTime agora = day_at(c.weekday, c.hour, c.minute, c.second);
    // The clock stands still from here, so the status texts and the recorded activation can be
    // compared exactly.
    set_now(agora);
    configure([&](t_CfgMonGenerico& cfg) {
        t_JanelasAtivacao janelas{};
        // Just this one cell is filled and the rest stay closed; the case with another weekday's
        // cell relies on that.
        janelas[static_cast<std::size_t>(c.cell_weekday)][static_cast<std::size_t>(c.hour)] =
            c.cell;
        cfg.v_JanelasAtivacao[3] = janelas;
        cfg.v_TempoDormeConsulta[3] = c.tempo_dorme_ms;
    });
    // Overwrites the value the controller got when it was created, which would otherwise decide
    // whether the interval has passed.
    controller->v_UltimaAtivacao(3) = agora - c.last_minutes_ago * kMinute;

    run_check(3);

    EXPECT_EQ(roteiro.ativacoes.load(), c.runs ? 1 : 0);
    // After a run the text already shows the next one: at 10:20 with ten minutes it says 10:30.
    EXPECT_EQ(status(3, "StatusBar"), c.status);
    EXPECT_EQ(status(3, "Ativo"), "Sim");
    if (c.runs) {
        // The interval is counted from the check that started the run.
        EXPECT_DOUBLE_EQ(controller->v_UltimaAtivacao(3), agora);
        EXPECT_EQ(status(3, "Sinalizacao"), "0");
    }
}

// Monday (1) 10:20 unless said.
const t_JanHora kAberta{true, 0, 59, 0};
// Differs from the open cell only in the flag, so a refusal can't come from the minutes.
const t_JanHora kFechada{false, 0, 59, 0};
constexpr std::int64_t k10Min = 600000;

// A next run two minutes or more away is shown in hours and minutes, 90 seconds as 00:01:30 and 30
// seconds in words. The cell's two minutes override the general ten: 1.5 minutes after a run, 30
// seconds remain. A last activation at 10:50, seen at 10:20, would give 11:00 if taken as it is;
// counted as now it gives 10:30.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionWindowTest,
    ::testing::Values(
        WindowCase{"closed hour", 1, 10, 20, 0, 1, kFechada, k10Min, 100, false,
                   "10:20: Próxima execução às 11:00:00 (Faltam 00h:40m)"},
        WindowCase{"closed hour, last two minutes", 1, 10, 58, 30, 1, kFechada, k10Min, 100, false,
                   "10:58:30: Janela horária não ativa!"},
        WindowCase{"interval passed", 1, 10, 20, 0, 1, kAberta, k10Min, 15, true,
                   "10:20: Próxima execução às 10:30:00 (Faltam 00h:10m)"},
        WindowCase{"interval not passed", 1, 10, 20, 0, 1, kAberta, k10Min, 5, false,
                   "10:20: Próxima execução às 10:25:00 (Faltam 00h:05m)"},
        WindowCase{"a minute and a half left", 1, 10, 20, 0, 1, kAberta, k10Min, 8.5, false,
                   "10:20:00: Próxima execução às 10:21:30 (Faltam 00:01:30)"},
        WindowCase{"the cell's interval, seconds left",
                   1,
                   10,
                   20,
                   0,
                   1,
                   {true, 0, 59, 2},
                   k10Min,
                   1.5,
                   false,
                   "10:20:00: Próxima execução às 10:20:30 (Faltam 30 segundos)"},
        WindowCase{"the cell's interval passed",
                   1,
                   10,
                   20,
                   0,
                   1,
                   {true, 0, 59, 2},
                   k10Min,
                   3,
                   true,
                   "10:20: Próxima execução às 10:22:00 (Faltam 00h:02m)"},
        WindowCase{"before the cell's first minute",
                   1,
                   10,
                   20,
                   0,
                   1,
                   {true, 30, 59, 0},
                   k10Min,
                   600,
                   false,
                   "10:20: Próxima execução às 10:30:00 (Faltam 00h:10m)"},
        WindowCase{"after the cell's last minute",
                   1,
                   10,
                   20,
                   0,
                   1,
                   {true, 0, 15, 0},
                   k10Min,
                   600,
                   false,
                   "10:20: Próxima execução às 11:00:00 (Faltam 00h:40m)"},
        WindowCase{"the cell of another weekday", 1, 10, 20, 0, 0, kAberta, k10Min, 600, false,
                   "10:20: Próxima execução às 11:00:00 (Faltam 00h:40m)"},
        WindowCase{"Sunday is weekday 0", 0, 10, 20, 0, 0, kAberta, k10Min, 600, true,
                   "10:20: Próxima execução às 10:30:00 (Faltam 00h:10m)"},
        WindowCase{"the last hour waits until midnight", 6, 23, 50, 0, 6, kFechada, k10Min, 100,
                   false, "23:50: Próxima execução às 00:00:00 (Faltam 00h:10m)"},
        WindowCase{"a last activation in the future counts as just now", 1, 10, 20, 0, 1, kAberta,
                   k10Min, -30, false, "10:20: Próxima execução às 10:30:00 (Faltam 00h:10m)"}),
    [](const ::testing::TestParamInfo<WindowCase>& case_info) {
        std::string name = case_info.param.name;
        for (char& ch : name) {
            // Test names may hold only letters, digits and underscores, so "closed hour" becomes
            // closed_hour. The cast avoids passing a negative char to isalnum, which is undefined.
            // Case names must still differ after the replacement.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// How long a receiving listing may wait at the service: the interval, cut at the end of the
// cell's minutes, nothing outside them.
TEST(ListingWaitWindow, TheIntervalCutAtTheEndOfTheCell) {
    struct Case {
        const char* name;
        int minute, second;
        t_JanHora cell;
        std::int64_t tempo_dorme_ms;
        std::int64_t wait_ms;
    };
    const Case cases[] = {
        {"open hour, the kind's interval", 20, 0, {true, 0, 59, 0}, 30000, 30000},
        {"the cell's own interval", 20, 0, {true, 0, 59, 2}, 30000, 120000},
        {"cut at the end of the last minute", 30, 45, {true, 0, 30, 0}, 30000, 15000},
        {"before the first minute", 5, 0, {true, 10, 59, 0}, 30000, 0},
        {"after the last minute", 31, 0, {true, 0, 30, 0}, 30000, 0},
        {"closed hour", 20, 0, {false, 0, 59, 0}, 30000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t_JanelasAtivacao janelas{};
        janelas[1][10] = c.cell;
        EXPECT_EQ(f_EsperaPermitidaMs(day_at(1, 10, c.minute, c.second), janelas, c.tempo_dorme_ms),
                  c.wait_ms);
    }
}

TEST_F(SessionKindTest, FtpKindsRunAtTheirFirstCheckNetworkKindsAfterAFullInterval) {
    set_now(day_at(1, 10, 20));
    roteiro.v_IndTh = 6;
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao.fill(sempre_aberta()); });
    // The controller was just created: kinds 0 to 5 count from now, the FTP kinds from zero.
    run_check(6);
    EXPECT_EQ(roteiro.ativacoes.load(), 1);
    // Makes the full interval still lie ahead for kind 1.
    controller->v_UltimaAtivacao(1) = now();
    roteiro.v_IndTh = 1;
    run_check(1);
    // Still the 1 left by kind 6, so kind 1 did not run.
    EXPECT_EQ(roteiro.ativacoes.load(), 1);
}

TEST_F(SessionKindTest, ManualActivationMakesTheNextCheckRun) {
    set_now(day_at(1, 10, 20));
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao[3] = sempre_aberta(); });
    // One minute ago is too recent for a run, so the first check has to refuse.
    controller->v_UltimaAtivacao(3) = now() - kMinute;
    run_check(3);
    // Stops the test here if the kind was due anyway; the second check would then prove nothing
    // about manual activation.
    ASSERT_EQ(roteiro.ativacoes.load(), 0);

    // The cast is to a reference, so a thread object of another type throws instead of giving
    // null.
    dynamic_cast<TThreadTratSessao&>(*controller->ThAtivar[3]).p_AtivarManualmente();
    run_check(3);
    EXPECT_EQ(roteiro.ativacoes.load(), 1);
}

TEST_F(SessionKindTest, ADueKindDoesNotStartWhileTheAgentStops) {
    set_now(day_at(1, 10, 20));
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao[3] = sempre_aberta(); });
    // Zero lies far in the past, so the kind is due and only the terminating flag can hold it
    // back.
    controller->v_UltimaAtivacao(3) = 0;
    set_application_terminating(true);
    run_check(3);
    EXPECT_EQ(roteiro.ativacoes.load(), 0);
    // The check gets as far as finding the kind due; the stop is tested after that and keeps the
    // body from starting.
    EXPECT_EQ(status(3, "StatusBar"), "10:20:00: Pronto para executar");
}

// With synchronised sessions the body runs on the main loop and pumps it, so the 5 s stop check
// can fire inside it; waiting there for the session threads would wait for this very body.
TEST_F(SessionKindTest, AStopFoundInsideASynchronisedBodyDoesNotWaitForThatBody) {
    set_now(day_at(1, 10, 20));
    configure([](t_CfgMonGenerico& cfg) {
        cfg.v_JanelasAtivacao[3] = sempre_aberta();
        cfg.v_SincronizarThreads = true;
    });
    controller->v_UltimaAtivacao(3) = 0;
    bool stop_returned = false;
    // Captures locals by reference, which works because the body runs within run_check, before
    // this test returns.
    roteiro.sessao = [&](TTratTeste&) {
        f_GravaIni(activity.run_control_file, "Executar", "Finalizar", "SIM");
        controller->p_TestaFinalizar();
        // Reached only if the stop check returns; waiting for the running body would hang the test
        // here.
        stop_returned = true;
    };
    run_check(3);
    EXPECT_TRUE(stop_returned);
    // Proves that the body ran on the test's own thread, without which the stop could not have met
    // itself.
    EXPECT_EQ(roteiro.thread_da_sessao.load(), std::this_thread::get_id());
    EXPECT_TRUE(controller->v_FinalizarAplicacao.load());
    // The stop must also have queued the final event, besides setting the flag.
    EXPECT_TRUE(controller->take_final_event());
}

// ---- Task operations.

struct PeriodCase {
    const char* name;
    t_Periodicidade per;
    bool enabled;
    TDateTime when;
    bool due;
};

// Builds a window from 8:00 to 9:00 dated Monday 8 January 2024. The flags say which ends count,
// and the date supplies the weekday, the day of the month or the day and month, depending on the
// kind of schedule.
t_Periodicidade schedule(int tipo_agenda, bool start, bool end) {
    t_Periodicidade per;
    per.v_TipoPer = kPerAgendada;
    per.v_TipoAgenda = tipo_agenda;
    per.v_DataAgenda = *try_encode_date(2024, 1, 8); // a Monday
    per.v_HoraAgenda = *try_encode_time(8, 0, 0);
    per.v_HoraChecked = start;
    per.v_HoraAgendaFim = *try_encode_time(9, 0, 0);
    per.v_HoraFimChecked = end;
    return per;
}

TDateTime at(int year, int month, int day, int hour, int minute, int second = 0) {
    return *try_encode_date_time({year, month, day, hour, minute, second, 0});
}

TEST(Periodicity, SchedulesAsATable) {
    t_Periodicidade sempre;
    t_Periodicidade outro_tipo;
    // Matches no known kind, and the operation is then allowed instead of blocked.
    outro_tipo.v_TipoPer = 7;
    // Expected to be due on a Tuesday at 23:00, so an unknown schedule ignores both the date and
    // the hours.
    t_Periodicidade outra_agenda = schedule(9, true, true);
    // Times compare by the minute: 9:00:59 still belongs to 9:00 and is due, 9:01 is not. With
    // only a start the window lasts to the end of the day, and with only an end it opens at
    // midnight.
    const std::vector<PeriodCase> cases = {
        {"disabled", sempre, false, at(2024, 1, 8, 8, 30), false},
        {"always", sempre, true, at(2024, 1, 8, 3, 0), true},
        {"unknown kind of schedule", outro_tipo, true, at(2024, 1, 8, 3, 0), true},
        {"once, on the day", schedule(kAgendaSimples, true, true), true, at(2024, 1, 8, 8, 30),
         true},
        {"once, a week later", schedule(kAgendaSimples, true, true), true, at(2024, 1, 15, 8, 30),
         false},
        {"daily, inside", schedule(kAgendaDiaria, true, true), true, at(2024, 3, 2, 8, 30), true},
        {"daily, last minute", schedule(kAgendaDiaria, true, true), true, at(2024, 3, 2, 9, 0, 59),
         true},
        {"daily, after", schedule(kAgendaDiaria, true, true), true, at(2024, 3, 2, 9, 1), false},
        {"daily, before", schedule(kAgendaDiaria, true, true), true, at(2024, 3, 2, 7, 59), false},
        {"daily, start only", schedule(kAgendaDiaria, true, false), true, at(2024, 3, 2, 23, 59),
         true},
        {"daily, end only", schedule(kAgendaDiaria, false, true), true, at(2024, 3, 2, 0, 0), true},
        {"weekly, a later Monday", schedule(kAgendaSemanal, true, true), true, at(2024, 2, 5, 8, 0),
         true},
        {"weekly, Tuesday", schedule(kAgendaSemanal, true, true), true, at(2024, 1, 9, 8, 30),
         false},
        {"weekly, Monday too early", schedule(kAgendaSemanal, true, true), true,
         at(2024, 1, 15, 7, 59), false},
        {"monthly, the 8th", schedule(kAgendaMensal, true, true), true, at(2024, 2, 8, 8, 30),
         true},
        {"monthly, the 9th", schedule(kAgendaMensal, true, true), true, at(2024, 2, 9, 8, 30),
         false},
        {"yearly, 8 January", schedule(kAgendaAnual, true, true), true, at(2025, 1, 8, 8, 30),
         true},
        {"yearly, 8 February", schedule(kAgendaAnual, true, true), true, at(2025, 2, 8, 8, 30),
         false},
        {"unknown schedule", outra_agenda, true, at(2024, 1, 9, 23, 0), true},
    };
    qorvex::test::TempDir dir;
    for (const PeriodCase& c : cases) {
        const auto moment = to_time_point(c.when);
        // The moment is captured by value because the clock function stays installed after this
        // pass of the loop has ended.
        set_clock([moment] { return *moment; });
        EXPECT_EQ(
            f_PeriodicidadePermite(dir.file("T.ini"), kUltimaExecucaoUploads, c.per, c.enabled),
            c.due)
            << c.name;
    }
    // Gives the real clock back; later tests in the same program would otherwise stay at the last
    // row's time. The loop uses EXPECT, so a failed row still gets here.
    set_clock({});
}

TEST(Periodicity, AMinimumIntervalCountsFromTheOperationsOwnLastRun) {
    qorvex::test::TempDir dir;
    const std::string task = dir.file("T.ini");
    t_Periodicidade per;
    per.v_TipoPer = kPerIntervalo;
    // Half a minute is 30000 ms: a run 40000 ms ago allows the next one, a run 10000 ms ago does
    // not.
    per.v_Intervalo = 0.5; // minutes
    // Read once at the start, so later checks see slightly older runs; the 10000 ms case leaves
    // about 20 seconds before slowness could change its answer.
    const auto tick = static_cast<std::int64_t>(platform::tick_ms());

    // No key exists yet, and a missing last run counts as due.
    EXPECT_TRUE(f_PeriodicidadePermite(task, kUltimaExecucaoDnFtp, per, true)); // never ran
    ASSERT_TRUE(p_GravaUltimaExecucao(task, kUltimaExecucaoDnFtp));
    EXPECT_NE(f_LerIni(task, "OperacoesFtp", "UltimaAtivacaoSessaoDnFtp", ""), "");
    // The run recorded just above is far less than 30 seconds old.
    EXPECT_FALSE(f_PeriodicidadePermite(task, kUltimaExecucaoDnFtp, per, true));
    // Each operation has its own key.
    EXPECT_TRUE(f_PeriodicidadePermite(task, kUltimaExecucaoUpFtp, per, true));

    f_GravaIni(task, "Uploads", "UltimaAtivacaoSessao", std::to_string(tick - 40000));
    EXPECT_TRUE(f_PeriodicidadePermite(task, kUltimaExecucaoUploads, per, true));
    f_GravaIni(task, "Uploads", "UltimaAtivacaoSessao", std::to_string(tick - 10000));
    EXPECT_FALSE(f_PeriodicidadePermite(task, kUltimaExecucaoUploads, per, true));
    // A tick from before the machine restarted does not hold the operation back.
    f_GravaIni(task, "Uploads", "UltimaAtivacaoSessao", std::to_string(tick + 86400000));
    // The stored tick is a day ahead of the current one, so its age would be negative; it is
    // treated as due, or the operation would wait about a day.
    EXPECT_TRUE(f_PeriodicidadePermite(task, kUltimaExecucaoUploads, per, true));
}

} // namespace
} // namespace qorvex::agent::test
