#pragma once

// TThreadCadaTarefa: one lane of tasks of a session in a thread of its own, when the kind runs
// tasks in parallel; the tasks of the lane one after the other. Started at once; the session
// waits for it and frees it.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qorvex::agent {

class TTratSessao;

class TThreadCadaTarefa final {
public:
    TThreadCadaTarefa(TTratSessao& v_Sessao, std::vector<std::string> v_Tarefas);
    ~TThreadCadaTarefa(); // waits for the task (see WaitFor)
    TThreadCadaTarefa(const TThreadCadaTarefa&) = delete;
    TThreadCadaTarefa& operator=(const TThreadCadaTarefa&) = delete;

    // Waits for the task, pumping the calling thread's loop meanwhile: with synchronised threads
    // the task's body runs on that loop.
    void WaitFor();
    bool Terminou() const { return terminou_.load(); }

    TTratSessao& v_Sessao;
    const std::vector<std::string> v_Tarefas;
    const std::string v_IdTarefa; // the lane's tasks, for its error line

private:
    void p_Executar();

    std::atomic<bool> terminou_{false}; // before thread_, which starts at once
    std::thread thread_;
};

} // namespace qorvex::agent
