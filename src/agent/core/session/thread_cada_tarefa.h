#pragma once

// TThreadCadaTarefa: one task of a session in a thread of its own, when the kind runs tasks in
// parallel. Started at once; the session waits for it and frees it.

#include <string>
#include <thread>

namespace qorvex::agent {

class TTratSessao;

class TThreadCadaTarefa final {
public:
    TThreadCadaTarefa(TTratSessao& v_Sessao, std::string v_IdTarefa);
    ~TThreadCadaTarefa(); // waits for the task
    TThreadCadaTarefa(const TThreadCadaTarefa&) = delete;
    TThreadCadaTarefa& operator=(const TThreadCadaTarefa&) = delete;

    void WaitFor();

    TTratSessao& v_Sessao;
    const std::string v_IdTarefa;

private:
    void p_Executar();

    std::thread thread_;
};

} // namespace qorvex::agent
