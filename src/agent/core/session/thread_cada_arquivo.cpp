#include "agent/core/session/thread_cada_arquivo.h"

#include <exception>
#include <mutex>
#include <string>

#include "agent/core/agent_identity.h"
#include "agent/core/event_loop.h"
#include "agent/core/session/thread_sync.h"
#include "quorvanel/result_codes.h"
#include "shared/event_log.h"

namespace qorvex::agent {

TThreadCadaArquivo::TThreadCadaArquivo(TTratSessao& sessao, TQrvResult& resultado)
    : v_TratSessao(sessao), v_QrvResult(resultado) {
    // Cleared before start, so a wait begun right after creation cannot mistake a flag left from
    // earlier for the end of this run.
    v_QrvResult.SetThreadArquivoTerminou(false);
}

TThreadCadaArquivo::~TThreadCadaArquivo() {
    join();
}

void TThreadCadaArquivo::join() {
    p_EsperaThread(thread_, terminou_);
}

void TThreadCadaArquivo::p_RegistraExcecao(const std::string& texto) {
    std::unique_lock lock(v_TratSessao.v_MR);
    v_QrvResult.SetMsgAdicional(texto);
    v_QrvResult.SetResult(quorvanel::rc::exception);
}

void TThreadCadaArquivo::start() {
    thread_ = std::thread([this] { body(); });
}

void TThreadCadaArquivo::body() {
    {
        // The inner block destroys the loop before the flags are raised.
        EventLoop loop;
        loop.make_current();
        try {
            Execute();
        } catch (const std::exception& error) {
            // Only logged: the slot keeps whatever result Execute left, as p_RegistraExcecao is
            // not called here.
            p_LogEventoWindows(kServiceName, 999,
                               std::string("Excecao em TThreadCadaArquivo: ") + error.what(),
                               kApplicationTitle);
        }
    }
    // The slot may be freed as soon as it says so: nothing of it is touched afterwards.
    terminou_.store(true);
    v_QrvResult.SetThreadArquivoTerminou(true);
}

} // namespace qorvex::agent
