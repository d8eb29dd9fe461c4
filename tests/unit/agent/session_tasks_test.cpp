// One activation of a task kind: the task loop with one and with two parallel tasks, bodies on the
// main thread, per-file threads in result slots, a failing task, and the loose-request pass.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_sync.h"
#include "session_test_kind.h"

namespace qorvex::agent::test {
namespace {

using std::chrono::milliseconds;

// How many bodies run at once, and the most there ever were.
struct Concurrency {
    // The running count, raised by enter() and lowered by leave(); every enter() needs its leave()
    // or later readings come out too high.
    std::atomic<int> now{0};
    // High-water mark: enter() only ever raises it and leave() does not touch it, so a test can
    // read it after all the threads have gone.
    std::atomic<int> most{0};
    void enter() {
        const int n = ++now;
        int seen = most.load();
        // A failed exchange reloads `seen`, so the loop ends once this thread has stored its n or
        // another has stored at least as much. With n = 1 and 2 racing, if 2 is stored first the
        // other thread sees 1 > 2 fail and leaves the 2 alone.
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    }
    void leave() { --now; }
};

// Lets each of `expected` callers wait until all have come.
class Meeting {
public:
    explicit Meeting(int expected) : expected_(expected) {}
    // Returns false when the others have not come within 20 seconds, so tasks wrongly run in
    // sequence fail the test instead of hanging it. The count is never reset: a Meeting serves one
    // gathering, and whoever calls after it passes at once.
    bool arrive_and_wait() {
        std::unique_lock lock(mutex_);
        // Counted under the mutex, so a waiter cannot test the old count and then miss the
        // notification.
        ++arrived_;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [this] { return arrived_ >= expected_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int expected_;
    int arrived_ = 0;
};

// Runs kind 3 with the two tasks A and B, added in that order. Tests change the configuration or
// the script in `roteiro` first, then call run_check(3) and look at what was recorded and
// published.
class TaskLoopTest : public SessionFixture {
protected:
    TaskLoopTest() {
        configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao.fill(sempre_aberta()); });
        // The tests that activate a kind again put this back to 0 before each further run_check.
        controller->v_UltimaAtivacao(3) = 0;
        add_task("A");
        add_task("B");
    }

    // Records which thread ran each task and how many ran together.
    void record_tasks(Meeting* meeting = nullptr) {
        // The script keeps `this` and the pointer, so a Meeting passed in must live until
        // run_check has returned. The returned value is the task's result: true without a meeting,
        // otherwise whether everyone came.
        roteiro.tarefa = [this, meeting](TTratTeste&, const std::string&, t_CfgTarefaEspecifica&,
                                         TQuorvanelResultList&) {
            concurrency.enter();
            {
                // Parallel tasks append at the same time, and a vector does not allow that without
                // a lock. The tests read it without one, after run_check.
                std::lock_guard lock(mutex);
                task_threads.push_back(std::this_thread::get_id());
            }
            const bool met = meeting == nullptr || meeting->arrive_and_wait();
            // Sleeping between enter() and leave() keeps the body open long enough for an
            // overlapping task to show in `most`.
            std::this_thread::sleep_for(milliseconds(20));
            concurrency.leave();
            return met;
        };
    }

    std::string published() const { return joined(pieces(3)); }

    Concurrency concurrency;
    std::mutex mutex;
    std::vector<std::thread::id> task_threads;
};

TEST_F(TaskLoopTest, OneParallelSlotRunsTheTasksOneAfterTheOtherInTheSessionThread) {
    record_tasks();
    run_check(3);
    ASSERT_EQ(roteiro.tarefas_feitas.size(), 2u);
    EXPECT_EQ(concurrency.most.load(), 1);
    for (const auto& id : task_threads) {
        EXPECT_EQ(id, roteiro.thread_da_sessao.load());
    }
    EXPECT_NE(roteiro.thread_da_sessao.load(), std::this_thread::get_id());
    const std::string text = published();
    EXPECT_NE(text.find("[A] <<<---- Concluiu ---->>>"), std::string::npos);
    EXPECT_NE(text.find("[B] <<<---- Concluiu ---->>>"), std::string::npos);
}

TEST_F(TaskLoopTest, TwoParallelSlotsRunBothTasksAtOnceInTaskThreads) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_TarefasParalelo[3] = 2; });
    // Each task waits inside its body for the other. Run in sequence, the first would give up
    // after 20 seconds and return false, the second would find both arrivals counted and return
    // true, and `most` would stay at 1.
    Meeting meeting(2);
    record_tasks(&meeting);
    run_check(3);
    ASSERT_EQ(task_threads.size(), 2u);
    EXPECT_EQ(concurrency.most.load(), 2);
    EXPECT_NE(task_threads[0], task_threads[1]);
    EXPECT_NE(task_threads[0], roteiro.thread_da_sessao.load());
    // Both met inside their task: each says so.
    const std::string text = published();
    EXPECT_NE(text.find("[A] <<<---- Concluiu ---->>>"), std::string::npos);
    EXPECT_NE(text.find("[B] <<<---- Concluiu ---->>>"), std::string::npos);
}

// Six tasks in two lanes, room for four at once: the lanes run beside each other (their first
// tasks meet), each lane's tasks one at a time and in list order.
TEST_F(TaskLoopTest, TheTasksOfALaneRunInOrderAndTheLanesBesideEachOther) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_TarefasParalelo[3] = 4; });
    for (const char* key : {"C", "D", "E", "F"}) {
        add_task(key);
    }
    roteiro.fila = [](const std::string& tarefa) {
        return tarefa == "A" || tarefa == "C" || tarefa == "E" ? "x" : "y";
    };
    Meeting first_of_each(2);
    std::map<std::string, Concurrency> per_lane;
    roteiro.tarefa = [&](TTratTeste&, const std::string& tarefa, t_CfgTarefaEspecifica&,
                         TQuorvanelResultList&) {
        // at() never inserts, which matters because both lanes look up this map from their own
        // threads. The two entries are therefore made before run_check; an unknown lane would
        // throw.
        Concurrency& lane = per_lane.at(roteiro.fila(tarefa));
        lane.enter();
        concurrency.enter();
        // Only the first task of each lane takes part in the meeting; the other four skip it and
        // return true.
        const bool met = (tarefa != "A" && tarefa != "B") || first_of_each.arrive_and_wait();
        std::this_thread::sleep_for(milliseconds(5));
        concurrency.leave();
        lane.leave();
        return met;
    };
    per_lane["x"];
    per_lane["y"];
    run_check(3);
    ASSERT_EQ(roteiro.tarefas_feitas.size(), 6u);
    EXPECT_EQ(per_lane["x"].most.load(), 1);
    EXPECT_EQ(per_lane["y"].most.load(), 1);
    // Four tasks may run at once, but two lanes with one task each give at most 2, and the meeting
    // of A and B guarantees that 2 is reached.
    EXPECT_EQ(concurrency.most.load(), 2);
    std::vector<std::string> x;
    std::vector<std::string> y;
    // How the lanes interleave is left open, so the list is split by lane before comparing. A, B,
    // D, C, F, E would pass: it splits into A, C, E and B, D, F.
    for (const std::string& tarefa : roteiro.tarefas_feitas) {
        (roteiro.fila(tarefa) == "x" ? x : y).push_back(tarefa);
    }
    EXPECT_EQ(x, (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_EQ(y, (std::vector<std::string>{"B", "D", "F"}));
    const std::string text = published();
    for (const char* key : {"A", "B"}) {
        EXPECT_NE(text.find(std::string("[") + key + "] <<<---- Concluiu ---->>>"),
                  std::string::npos)
            << key << " met the other lane's first task";
    }
}

TEST_F(TaskLoopTest, SynchronisedThreadsRunEveryBodyOnTheMainThread) {
    configure([](t_CfgMonGenerico& cfg) {
        cfg.v_TarefasParalelo[3] = 2;
        cfg.v_SincronizarThreads = true;
    });
    // No meeting here: the bodies share one thread, and a task blocked waiting for the other would
    // keep that other from running.
    record_tasks();
    run_check(3);
    ASSERT_EQ(task_threads.size(), 2u);
    EXPECT_EQ(roteiro.thread_da_sessao.load(), std::this_thread::get_id());
    for (const auto& id : task_threads) {
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

// A task file that another user could change, or that sits in a folder others may write, is not
// used: the task does not run (nor whatever program its file names), and the error log names the
// file and says why, at every activation that reads it.
TEST_F(TaskLoopTest, ATaskFileOthersCouldChangeIsNotUsed) {
    namespace fs = std::filesystem;
    record_tasks();
    const std::string file = controller->config().task_file("A");
    const std::string folder = controller->config().PastaCfgTarefas();
    // One way to expose the task file or its folder, the step that undoes it, and the log line
    // expected. `restore` has to leave the file acceptable, or the next case would be refused for
    // the previous reason.
    struct Case {
        std::function<void()> expose;
        std::function<void()> restore;
        std::string line;
        bool needs_root;
    };
    const Case cases[] = {
        {[&] { fs::permissions(file, fs::perms::others_write, fs::perm_options::add); },
         [&] { fs::permissions(file, fs::perms::others_write, fs::perm_options::remove); },
         "[A] !!! Arquivo de tarefa recusado, pode ser alterado pelo grupo ou por outros "
         "usuários: " +
             file,
         false},
        {[&] { ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(::chown(file.c_str(), 0, 0), 0); },
         "[A] !!! Arquivo de tarefa recusado, não pertence ao usuário atual nem ao root: " + file,
         true},
        {[&] { fs::permissions(folder, fs::perms::all); },
         [&] {
             // The exposure set the mode to 0777 outright, so this leaves 0755, which need not be
             // the mode the folder had before.
             fs::permissions(folder, fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "[A] !!! Arquivo de tarefa recusado, sua pasta pode ser alterada pelo grupo ou por outros "
         "usuários: " +
             file,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Giving a file to another owner takes root, so that case is passed over for ordinary
        // users.
        if (c.needs_root && ::geteuid() != 0) {
            continue;
        }
        c.expose();
        roteiro.tarefas_feitas.clear();
        controller->v_UltimaAtivacao(3) = 0;
        run_check(3);
        c.restore();
        EXPECT_EQ(std::count(roteiro.tarefas_feitas.begin(), roteiro.tarefas_feitas.end(), "A"), 0);
        // The log is not emptied between cases; each case's line has its own wording, so an
        // earlier refusal cannot satisfy a later search.
        EXPECT_NE(qorvex::test::read_text(activity.data_folder + "Erros.log").find(c.line),
                  std::string::npos);
    }
    // Put right, the file is used again.
    roteiro.tarefas_feitas.clear();
    controller->v_UltimaAtivacao(3) = 0;
    run_check(3);
    EXPECT_EQ(roteiro.tarefas_feitas.size(), 2u);
}

TEST_F(TaskLoopTest, AFailingTaskIsLoggedAndTheNextOneStillRuns) {
    roteiro.tarefa = [](TTratTeste&, const std::string& tarefa, t_CfgTarefaEspecifica& cfg,
                        TQuorvanelResultList&) -> bool {
        EXPECT_EQ(cfg.v_TarefaChave, tarefa); // the task's own record
        if (tarefa == "A") {
            throw std::runtime_error("falha simulada");
        }
        return true;
    };
    run_check(3);
    // A is in this list although its body threw, so an entry means that the task was entered, not
    // that it succeeded.
    EXPECT_EQ(roteiro.tarefas_feitas.size(), 2u);
    const std::string text = published();
    EXPECT_NE(text.find("[A] !!! Exceção p_TrataTarefaEspecifica: falha simulada"),
              std::string::npos);
    // A task that throws gets the error line in place of the closing one.
    EXPECT_EQ(text.find("[A] <<<---- Concluiu"), std::string::npos);
    EXPECT_NE(text.find("[B] <<<---- Concluiu ---->>>"), std::string::npos);
    EXPECT_NE(qorvex::test::read_text(activity.data_folder + "Erros.log")
                  .find("[A] !!! Exceção p_TrataTarefaEspecifica: falha simulada"),
              std::string::npos);
}

// A file moved in its slot: takes a while, writes a line, leaves its number as the result.
class FileThread : public TThreadCadaArquivo {
public:
    FileThread(TTratSessao& sessao, TQrvResult& slot, int number, Concurrency& concurrency)
        : TThreadCadaArquivo(sessao, slot), number_(number), concurrency_(concurrency) {}

protected:
    void Execute() override {
        concurrency_.enter();
        // Long enough for files in neighbouring slots to overlap, and for the last ones to be
        // still running when the task's body returns.
        std::this_thread::sleep_for(milliseconds(60));
        v_TratSessao.p_LinhaEvento(false, "arquivo " + std::to_string(number_), "A", false, false);
        // File 0 leaves 0, which is why start_files takes any result from 0 up as finished.
        v_QrvResult.SetResult(number_);
        concurrency_.leave();
    }

private:
    int number_;
    Concurrency& concurrency_;
};

// Starts files 0 .. count - 1, each in a free slot, collecting finished slots as it goes; the
// last ones are left for the framework's wait.
int start_files(TTratSessao& sessao, TQuorvanelResultList& lista, int count,
                Concurrency& concurrency) {
    // Counts only the slots freed here, not the files still running at the return. Five files in
    // two slots give 3 or 4: files 2, 3 and 4 each need a freed slot, and one sweep may free both.
    int collected = 0;
    for (int n = 0; n < count; ++n) {
        int slot = -1;
        while ((slot = lista.f_IndQrvResultLiberado()) < 0) {
            for (int i = 0; i < lista.Count(); ++i) {
                TQrvResult* r = lista.f_GetItems(i);
                // The result is set before Execute ends, so it does not prove the thread is done.
                // Reusing the slot on the result alone could start a new file before the old one
                // called leave(), and push `most` past the number of slots.
                if (r->ThreadArquivoTerminou() && r->Result() >= 0) {
                    ++collected;
                    r->SetResult(kSlotLivre);
                }
            }
            p_ProcessaMensagens(milliseconds(5));
        }
        TThreadCadaArquivo::p_Inicia<FileThread>(sessao, *lista.f_GetItems(slot), n, concurrency);
    }
    return collected;
}

TEST_F(TaskLoopTest, FileThreadsUseTheKindsSlotsAndTheTaskWaitsForThem) {
    // With B's file gone only A runs, so `collected` and the peak in `files` come from a single
    // task and its list.
    std::filesystem::remove(controller->config().task_file("B"));
    configure([](t_CfgMonGenerico& cfg) { cfg.v_QtdMaxSimult[3] = 2; });
    Concurrency files;
    int collected = 0;
    roteiro.tarefa = [&](TTratTeste& sessao, const std::string&, t_CfgTarefaEspecifica&,
                         TQuorvanelResultList& lista) {
        EXPECT_EQ(lista.Count(), 2);
        collected = start_files(sessao, lista, 5, files);
        return true;
    };
    run_check(3);
    EXPECT_GE(collected, 3); // two slots for five files: at least three slots were reused
    EXPECT_LE(files.most.load(), 2);
    const std::string text = published();
    const auto passed = text.find("Passou ativação teste");
    // Must stop here if not found: npos is the largest value, and every position below would then
    // pass as smaller.
    ASSERT_NE(passed, std::string::npos);
    for (int n = 0; n < 5; ++n) {
        const auto line = text.find("[A] arquivo " + std::to_string(n));
        ASSERT_NE(line, std::string::npos) << n;
        EXPECT_LT(line, passed) << "file " << n << " ended after the activation";
    }
}

TEST_F(TaskLoopTest, TheLoosePassRunsTheWorkerAndWaitsForItsFiles) {
    // This test uses kind 4, so it reads pieces(4) itself; published() is tied to kind 3.
    roteiro.v_IndTh = 4;
    controller->v_UltimaAtivacao(4) = 0;
    roteiro.sessao = [](TTratTeste& sessao) { sessao.p_TrataSessaoAvulsaTRX(); };
    Concurrency files;
    roteiro.avulsos = [&files](TTratTeste& sessao, TQuorvanelResultList& lista) {
        // With a slot free at once, start_files returns while the file is still running, which
        // leaves the waiting to the pass.
        start_files(sessao, lista, 1, files);
        return true;
    };
    run_check(4);
    const std::string text = joined(pieces(4));
    const auto testing = text.find("[] >>>---- Testando para iniciar ----<<<");
    const auto file = text.find("[A] arquivo 0");
    const auto done = text.find("[] <<<---- Concluiu ---->>>");
    const auto passed = text.find("Passou ativação teste");
    ASSERT_NE(testing, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(testing, done);
    // The file's line is compared with the end of the activation only; its order relative to the
    // closing line is not checked.
    EXPECT_LT(file, passed);

    // No request taken: no closing line.
    roteiro.avulsos = [](TTratTeste&, TQuorvanelResultList&) { return false; };
    controller->v_UltimaAtivacao(4) = 0;
    run_check(4);
    const std::string second = joined(pieces(4));
    EXPECT_NE(second.find(">>>---- Testando para iniciar ----<<<"), std::string::npos);
    // This also relies on the second reading not containing the first activation's text, which had
    // a closing line.
    EXPECT_EQ(second.find("<<<---- Concluiu"), std::string::npos);
}

} // namespace
} // namespace qorvex::agent::test
