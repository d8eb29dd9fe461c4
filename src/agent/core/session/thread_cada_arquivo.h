#pragma once

// TThreadCadaArquivo: the thread that moves one file in one result slot. A kind derives from it
// and writes Execute; p_Inicia creates and starts one and hands it to the session. The slot's
// ThreadArquivoTerminou is false from creation until the body has ended, which is what the
// session's waits look at; the session joins and frees the thread afterwards.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "agent/core/qrv_result.h"
#include "agent/core/session/trat_sessao.h"

namespace qorvex::agent {

class TThreadCadaArquivo {
public:
    TThreadCadaArquivo(TTratSessao& v_TratSessao, TQrvResult& v_QrvResult);
    virtual ~TThreadCadaArquivo(); // waits for the body (see join)
    TThreadCadaArquivo(const TThreadCadaArquivo&) = delete;
    TThreadCadaArquivo& operator=(const TThreadCadaArquivo&) = delete;

    // Creates a T (constructed from session, slot and the further arguments), starts it and
    // gives it to the session. The pointer stays valid while the session lives.
    template <typename T, typename... Args>
    static T* p_Inicia(TTratSessao& sessao, TQrvResult& resultado, Args&&... args) {
        auto thread = std::make_unique<T>(sessao, resultado, std::forward<Args>(args)...);
        T* started = thread.get();
        thread->start();
        sessao.p_AdotaThreadArquivo(std::move(thread));
        return started;
    }

    // The body has ended (its slot says so too).
    bool Terminou() const { return terminou_.load(); }
    // Waits for the body, pumping the calling thread's loop meanwhile (with synchronised threads
    // the body runs on the main loop), and joins.
    void join();

    TTratSessao& v_TratSessao;
    TQrvResult& v_QrvResult;

protected:
    virtual void Execute() = 0;
    // An exception that ended the body: its text and the exception code go into the slot, under
    // the session's lock, where the session reads the outcome of every file.
    void p_RegistraExcecao(const std::string& texto);

private:
    void start();
    void body();

    std::atomic<bool> terminou_{false};
    std::thread thread_;
};

} // namespace qorvex::agent
