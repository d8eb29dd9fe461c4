// Parallel tasks with per-file threads in several kinds at once, under every synchronisation
// mode (also the setting changed while the agent runs, so the sessions go one way and their tasks
// the other) and parallel limit, with the stop arriving at a random moment: every round must end,
// the stop included, and every task and file that began must have ended. A round that hangs ends
// the binary with the state of every thread (the main loop may be the one that is stuck).

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_sync.h"
#include "session_test_kind.h"
#include "support/hang_watchdog.h"

namespace qorvex::agent::test {
namespace {

using std::chrono::milliseconds;

// A number from 0 to n - 1, from a generator of the calling thread.
int pick(int n) {
    thread_local std::minstd_rand generator(
        static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    return std::uniform_int_distribution<int>(0, n - 1)(generator);
}

struct Counts {
    std::atomic<int> tasks_began{0};
    std::atomic<int> tasks_ended{0};
    std::atomic<int> tasks_on_main{0};
    std::atomic<int> files_began{0};
    std::atomic<int> files_ended{0};

    std::string text() const {
        return "tasks " + std::to_string(tasks_began) + " began, " + std::to_string(tasks_ended) +
               " ended; files " + std::to_string(files_began) + " began, " +
               std::to_string(files_ended) + " ended";
    }
};

// A file moved in its slot as the network kinds move one: with synchronised threads the work
// runs on the main loop, in the family of its activation.
class StressFile : public TThreadCadaArquivo {
public:
    StressFile(TTratSessao& sessao, TQrvResult& slot, Counts& counts)
        : TThreadCadaArquivo(sessao, slot), counts_(counts) {}

protected:
    void Execute() override {
        auto body = [this] {
            ++counts_.files_began;
            std::this_thread::sleep_for(milliseconds(pick(3)));
            v_QrvResult.SetResult(1);
            ++counts_.files_ended;
        };
        TAgenteTratador& controller = v_TratSessao.controller();
        if (controller.v_CfgMonGenerico()->v_SincronizarThreads) {
            p_Sincroniza(controller.main_loop(), body, v_TratSessao.f_FamiliaSincronizada());
        } else {
            body();
        }
    }

private:
    Counts& counts_;
};

// The activation thread of any kind, running the test kind as that kind.
class StressThread : public TThreadTratSessao {
public:
    using TThreadTratSessao::TThreadTratSessao;
    std::unique_ptr<TTratSessao> p_CriaTratSessao() override {
        return std::make_unique<TTratTeste>(controller(), v_IndTh());
    }
};

// Whether the sessions' bodies and their tasks' and files' bodies run on the main loop. The
// sessions follow the setting in force when their thread starts, the tasks the one their session
// loaded.
struct Synchronisation {
    bool sessions;
    bool tasks;

    std::string text() const {
        auto one = [](bool on) { return on ? std::string("synchronised") : "own threads"; };
        return sessions == tasks ? one(sessions)
                                 : "sessions " + one(sessions) + " and tasks " + one(tasks);
    }
};

struct Round {
    int number;
    Synchronisation synchronisation;
    int parallel;
    int slots;
    int stop_after_ms;

    std::string text() const {
        return "round " + std::to_string(number) + ": " + synchronisation.text() + ", parallel " +
               std::to_string(parallel) + ", slots " + std::to_string(slots) + ", stop after " +
               std::to_string(stop_after_ms) + " ms";
    }
};

constexpr int kKinds[] = {1, 3, 7};
constexpr int kTasks = 8;

class SessionStressTest : public SessionFixture {
protected:
    // One start of the agent: the kinds' activations begin, the stop comes as a signal's does
    // (posted to the main loop), and the main thread goes on as the service's does.
    void run_round(const Round& round) {
        make_controller();
        controller->set_session_thread_factory(
            [this](int kind, std::atomic<bool>& alive, EventLoop& main_loop,
                   SessionThread::TerminationHandler on_terminate) {
                return std::make_unique<StressThread>(*controller, kind, alive, main_loop,
                                                      std::move(on_terminate));
            });
        configure([&round](t_CfgMonGenerico& cfg) {
            cfg.v_JanelasAtivacao.fill(sempre_aberta());
            cfg.v_SincronizarThreads = round.synchronisation.sessions;
            cfg.v_TarefasParalelo.fill(round.parallel);
            cfg.v_QtdMaxSimult.fill(round.slots);
            cfg.v_GeraLogEventos = false;
        });
        if (round.synchronisation.tasks != round.synchronisation.sessions) {
            // The operator's change reaches the file only: the sessions load it once they run.
            ASSERT_TRUE(
                f_GravaIni(controller->config().NomeCfg(), "Quorvanel", "SincronizarThreads",
                           round.synchronisation.tasks ? "SIM" : "NAO", IniAccess::owner_only));
        }
        Counts counts;
        const std::thread::id main_thread = std::this_thread::get_id();
        roteiro.tarefa = [&counts, main_thread](TTratTeste& sessao, const std::string&,
                                                t_CfgTarefaEspecifica&,
                                                TQuorvanelResultList& lista) {
            ++counts.tasks_began;
            if (std::this_thread::get_id() == main_thread) {
                ++counts.tasks_on_main;
            }
            for (int files = pick(4); files > 0; --files) {
                int slot = -1;
                while ((slot = lista.f_IndQrvResultLiberado()) < 0) {
                    for (int i = 0; i < lista.Count(); ++i) {
                        TQrvResult* r = lista.f_GetItems(i);
                        if (r->ThreadArquivoTerminou() && r->Result() >= 0) {
                            r->SetResult(kSlotLivre);
                        }
                    }
                    p_ProcessaMensagens(milliseconds(1));
                }
                TThreadCadaArquivo::p_Inicia<StressFile>(sessao, *lista.f_GetItems(slot), counts);
            }
            std::this_thread::sleep_for(milliseconds(pick(4)));
            ++counts.tasks_ended;
            return true;
        };

        const qorvex::test::HangWatchdog watchdog(round.text(), std::chrono::seconds(20),
                                                  [&counts] { return counts.text(); });
        for (int kind : kKinds) {
            controller->v_UltimaAtivacao(kind) = 0;
            controller->p_CriaThread(kind);
        }
        std::thread stopper([this, &round] {
            std::this_thread::sleep_for(milliseconds(round.stop_after_ms));
            loop.post([this] { controller->p_TerminaAplicacao(); });
        });
        while (!controller->take_final_event() && !controller->v_FinalizarAplicacao.load()) {
            loop.run_once(milliseconds(10));
        }
        controller->p_EsperaFinalizacaoThreads();
        stopper.join();
        for (int kind : kKinds) {
            EXPECT_FALSE(controller->thread_alive(kind)) << kind;
        }
        EXPECT_EQ(counts.tasks_began.load(), counts.tasks_ended.load());
        EXPECT_EQ(counts.tasks_on_main.load(),
                  round.synchronisation.tasks ? counts.tasks_began.load() : 0);
        EXPECT_EQ(counts.files_began.load(), counts.files_ended.load());
        controller.reset();
    }
};

TEST_F(SessionStressTest, EveryCombinationEndsAtAStopThatComesAtAnyMoment) {
    for (int t = 1; t <= kTasks; ++t) {
        add_task("T" + std::to_string(t));
    }
    const Synchronisation modes[] = {{true, true}, {false, false}, {false, true}, {true, false}};
    const int parallels[] = {2, 99};
    const int slots[] = {1, 3};
    std::minstd_rand moments(31);
    int round = 0;
    for (int repeat = 0; repeat < 2; ++repeat) {
        for (const Synchronisation& mode : modes) {
            for (int parallel : parallels) {
                for (int slot : slots) {
                    const Round r{++round, mode, parallel, slot,
                                  std::uniform_int_distribution<int>(0, 150)(moments)};
                    SCOPED_TRACE(r.text());
                    run_round(r);
                }
            }
        }
    }
}

} // namespace
} // namespace qorvex::agent::test
