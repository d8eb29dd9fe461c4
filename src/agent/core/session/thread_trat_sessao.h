#pragma once

// TThreadTratSessao: the thread of one check (and, when due, one activation) of a session kind.
// The controller's timer creates it every 10 s unless one of the kind is still alive; it creates
// the kind's session object, lets it decide and run, frees it and ends. With "SincronizarThreads"
// the body runs on the main thread, the thread only waiting for it.
//
// A kind supplies its thread as TThreadSessaoDe<its session class>.

#include <atomic>
#include <cstdint>
#include <memory>

#include "agent/core/session/trat_sessao.h"
#include "agent/core/session_thread.h"

namespace qorvex::agent {

class TAgenteTratador;

class TThreadTratSessao : public SessionThread {
public:
    TThreadTratSessao(TAgenteTratador& controller, int v_IndTh, std::atomic<bool>& alive,
                      EventLoop& main_loop, TerminationHandler on_terminate);
    ~TThreadTratSessao() override;

    // ---- Overridable operations, in this order.
    // The session object while the thread runs it, else nullptr.
    virtual TTratSessao* TratSessao() const;
    virtual DadosAtivacao f_DadosAtivacao() const;
    // The controller's last-activation time of the kind.
    virtual TDateTime UltimaAtivacao() const;
    virtual void SetUltimaAtivacao(TDateTime value);
    virtual std::unique_ptr<TTratSessao> p_CriaTratSessao() = 0;
    virtual void p_MataTratSessao();
    virtual DadosAtivacao f_DadosAtivacaoInd(int v_IndTh) const;

    // Makes the kind due at its next check.
    void p_AtivarManualmente();
    TAgenteTratador& controller() const { return controller_; }

    // Polling interval of this check (ms): 1 at creation, 60000 once checking, 10000 close to the
    // activation. Touched by the thread running the body only.
    std::uint32_t v_Intervalo = 1;

protected:
    void Execute() override;
    void p_ExecuteThread();

private:
    TAgenteTratador& controller_;
    std::unique_ptr<TTratSessao> sessao_;
};

// The thread of the kind whose session class is Sessao (constructed from the controller).
template <typename Sessao>
class TThreadSessaoDe : public TThreadTratSessao {
public:
    using TThreadTratSessao::TThreadTratSessao;
    std::unique_ptr<TTratSessao> p_CriaTratSessao() override {
        return std::make_unique<Sessao>(controller());
    }
};

} // namespace qorvex::agent
