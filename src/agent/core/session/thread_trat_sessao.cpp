#include "agent/core/session/thread_trat_sessao.h"

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/session/thread_sync.h"
#include "shared/event_log.h"

namespace qorvex::agent {
TThreadTratSessao::TThreadTratSessao(TAgenteTratador& controller, int v_IndTh,
                                     std::atomic<bool>& alive, EventLoop& main_loop,
                                     TerminationHandler on_terminate)
    : SessionThread(v_IndTh, alive, main_loop, std::move(on_terminate)), controller_(controller) {}

TThreadTratSessao::~TThreadTratSessao() {
    join();
}

TTratSessao* TThreadTratSessao::TratSessao() const {
    return sessao_.get();
}

DadosAtivacao TThreadTratSessao::f_DadosAtivacao() const {
    return f_DadosAtivacaoInd(v_IndTh());
}

TDateTime TThreadTratSessao::UltimaAtivacao() const {
    // The controller keeps the value between threads; a manual activation may write it from
    // another thread.
    return std::atomic_ref<TDateTime>(controller_.v_UltimaAtivacao(v_IndTh())).load();
}

void TThreadTratSessao::SetUltimaAtivacao(TDateTime value) {
    std::atomic_ref<TDateTime>(controller_.v_UltimaAtivacao(v_IndTh())).store(value);
}

// Destroying the session also runs its destructor's collection of the file threads. With no
// session held, the reset does nothing, so the error path may call this after a failed creation.
void TThreadTratSessao::p_MataTratSessao() {
    try {
        sessao_.reset();
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           std::string("Excecao em TThreadTratSessao.p_MataTratSessao:") +
                               error.what(),
                           kApplicationTitle);
    }
}

DadosAtivacao TThreadTratSessao::f_DadosAtivacaoInd(int v_IndTh) const {
    return f_DadosAtivacaoDaConfiguracao(*controller_.v_CfgMonGenerico(), v_IndTh);
}

void TThreadTratSessao::p_AtivarManualmente() {
    SetUltimaAtivacao(0);
}

void TThreadTratSessao::Execute() {
    if (controller_.v_CfgMonGenerico()->v_SincronizarThreads) {
        p_Sincroniza(
            main_loop(), [this] { p_ExecuteThread(); }, this);
        return;
    }
    // The session's timers and waits need a loop of this thread.
    EventLoop loop;
    loop.make_current();
    p_ExecuteThread();
}

void TThreadTratSessao::p_ExecuteThread() {
    // Names the step reached for the error text: an exception that leaves p_ExecutaSessao is
    // reported with passo=3.
    std::string passo = "0";
    try {
        passo = "1";
        sessao_ = p_CriaTratSessao();
        passo = "2";
        // Set before the session runs, because the session takes its polling interval,
        // last-activation time and stop request from this thread when the pointer is there.
        sessao_->v_MyThreadTratSessao = this;
        passo = "3";
        sessao_->p_ExecutaSessao();
        passo = "4";
        p_MataTratSessao();
    } catch (const std::exception& error) {
        const std::string text =
            "Excecao em TThreadTratSessao.p_ExecuteThread, passo=" + passo + ":" + error.what();
        try {
            // The controller's log may itself throw; the text then goes to the Windows event log,
            // and the session is still freed below.
            controller_.p_LogErros(text);
        } catch (...) {
            p_LogEventoWindows(kServiceName, 999, text, kApplicationTitle);
        }
        passo += "5";
        p_MataTratSessao();
    }
}

} // namespace qorvex::agent
