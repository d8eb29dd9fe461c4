#include "agent/core/session/thread_cada_tarefa.h"

#include <exception>
#include <utility>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/event_loop.h"
#include "agent/core/session/thread_sync.h"
#include "agent/core/session/trat_sessao.h"
#include "shared/event_log.h"

namespace qorvex::agent {

namespace {

std::string f_Juntas(const std::vector<std::string>& tarefas) {
    std::string juntas;
    for (const std::string& tarefa : tarefas) {
        juntas += (juntas.empty() ? "" : ";") + tarefa;
    }
    return juntas;
}

} // namespace

TThreadCadaTarefa::TThreadCadaTarefa(TTratSessao& sessao, std::vector<std::string> tarefas)
    : v_Sessao(sessao), v_Tarefas(std::move(tarefas)), v_IdTarefa(f_Juntas(v_Tarefas)),
      thread_([this] { p_Executar(); }) {}

TThreadCadaTarefa::~TThreadCadaTarefa() {
    WaitFor();
}

void TThreadCadaTarefa::WaitFor() {
    p_EsperaThread(thread_, terminou_);
}

void TThreadCadaTarefa::p_Executar() {
    try {
        TAgenteTratador& controller = v_Sessao.controller();
        if (controller.v_CfgMonGenerico()->v_SincronizarThreads) {
            p_Sincroniza(
                controller.main_loop(), [this] { v_Sessao.p_TrataFila(v_Tarefas); },
                v_Sessao.f_FamiliaSincronizada());
        } else {
            EventLoop loop;
            loop.make_current();
            v_Sessao.p_TrataFila(v_Tarefas);
        }
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           "Excecao em TThreadCadaTarefa.p_Executar[" + v_IdTarefa +
                               "]: " + error.what(),
                           kApplicationTitle);
    }
    terminou_.store(true);
}

} // namespace qorvex::agent
