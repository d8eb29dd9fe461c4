// TTratSessao: the task loop, one task, the loose-request pass and the per-file threads.

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_cada_tarefa.h"
#include "agent/core/session/thread_sync.h"
#include "agent/core/session/trat_sessao.h"
#include "shared/app_terminating.h"
#include "shared/event_log.h"
#include "shared/text_fields.h"

namespace qorvex::agent {
namespace {

constexpr std::chrono::milliseconds kPausa{10};

} // namespace

int TTratSessao::TarefasEmProcesso() const {
    std::lock_guard lock(v_CSSessao);
    return v_TarefasEmProcesso;
}

// Each +1 made by p_TrataTarefas is paired with one -1 in p_TrataTarefaEspecifica. A missing -1
// would keep the waits in p_TrataTarefas from seeing the task end.
void TTratSessao::p_AlteraTarefasEmProcesso(int delta) {
    std::lock_guard lock(v_CSSessao);
    v_TarefasEmProcesso += delta;
}

namespace {

// The tasks grouped by lane, the lanes in the order of their first task.
std::vector<std::vector<std::string>>
f_Filas(const std::vector<std::string>& tarefas,
        const std::function<std::string(const std::string&)>& fila_de) {
    std::vector<std::vector<std::string>> filas;
    std::map<std::string, std::size_t> posicao;
    for (const std::string& tarefa : tarefas) {
        const std::string fila = fila_de(tarefa);
        if (fila.empty()) {
            filas.push_back({tarefa});
            continue;
        }
        const auto [lugar, nova] = posicao.try_emplace(fila, filas.size());
        if (nova) {
            filas.emplace_back();
        }
        filas[lugar->second].push_back(tarefa);
    }
    return filas;
}

std::size_t f_EmAndamento(const std::vector<std::unique_ptr<TThreadCadaTarefa>>& threads) {
    return static_cast<std::size_t>(std::count_if(
        threads.begin(), threads.end(), [](const auto& thread) { return !thread->Terminou(); }));
}

} // namespace

void TTratSessao::p_TrataTarefas() {
    {
        std::lock_guard lock(v_CSSessao);
        v_TarefasEmProcesso = 0;
    }
    const std::vector<std::string> tarefas =
        f_NomesDasTarefas(controller_.config().f_LerNomesTarefas());
    const int paralelo =
        controller_.v_CfgMonGenerico()->v_TarefasParalelo.at(static_cast<std::size_t>(v_IndTh));
    if (tarefas.size() < 2 || paralelo < 2) {
        p_TrataFila(tarefas);
        return;
    }
    std::vector<std::unique_ptr<TThreadCadaTarefa>> threads;
    for (auto& fila :
         f_Filas(tarefas, [this](const std::string& t) { return f_FilaDaTarefa(t); })) {
        while (f_EmAndamento(threads) >= static_cast<std::size_t>(paralelo) && !f_Interromper()) {
            p_ProcessaMensagens(kPausa);
        }
        if (f_Interromper()) {
            break;
        }
        threads.push_back(std::make_unique<TThreadCadaTarefa>(*this, std::move(fila)));
    }
    while (f_EmAndamento(threads) > 0 && !f_Interromper()) {
        p_ProcessaMensagens(kPausa);
    }
    threads.clear(); // each waits for its lane
}

std::string TTratSessao::f_FilaDaTarefa(const std::string&) {
    return {};
}

void TTratSessao::p_TrataFila(const std::vector<std::string>& v_Tarefas) {
    for (const std::string& tarefa : v_Tarefas) {
        if (f_Interromper()) {
            break;
        }
        p_AlteraTarefasEmProcesso(1);
        p_TrataTarefaEspecifica(tarefa);
    }
}

void TTratSessao::p_TrataTarefaEspecifica(const std::string& v_IdTarefa) {
    if (application_terminating() || controller_.v_FinalizarAplicacao.load()) {
        p_AlteraTarefasEmProcesso(-1);
        return;
    }
    auto lista = f_CriaListaResultados();
    try {
        t_CfgTarefaEspecifica tarefa;
        if (const std::string recusa =
                controller_.config().p_CarregaConfiguracaoEspecifica(v_IdTarefa, tarefa);
            !recusa.empty()) {
            p_LinhaEvento(true, "!!! " + recusa, v_IdTarefa, false, false);
        } else if (f_TrataTarefa(v_IdTarefa, tarefa, *lista)) {
            p_LinhaEvento(false, "<<<---- Concluiu ---->>>", v_IdTarefa, false, false);
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(true, std::string("!!! Exceção p_TrataTarefaEspecifica: ") + error.what(),
                      v_IdTarefa, false, false);
    }
    p_EsperaResultados(*lista);
    lista.reset();
    p_LiberaControlesGuardados(v_IdTarefa);
    const auto cfg = controller_.v_CfgMonGenerico();
    if (cfg->v_EnvMailErros && cfg->v_PeriodMailErros == 0) {
        try {
            controller_.p_TransfereArqLogParaPastaSaida(v_IndTh, v_IdTarefa);
        } catch (const std::exception& error) {
            p_LogEventoWindows(kServiceName, 999,
                               std::string("Excecao em TTratSessao.p_TrataTarefaEspecifica:") +
                                   error.what(),
                               kApplicationTitle);
        }
    }
    p_AlteraTarefasEmProcesso(-1);
}

void TTratSessao::p_TrataSessaoAvulsaTRX() {
    if (f_Interromper()) {
        return;
    }
    auto lista = f_CriaListaResultados();
    try {
        p_LinhaEvento(false, ">>>---- Testando para iniciar ----<<<", "", false, false);
        if (f_ProcessaSolicitacoesAvulsas(*lista)) {
            p_LinhaEvento(false, "<<<---- Concluiu ---->>>", "", false, false);
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(true, std::string("!!! Exceção p_TrataSessaoAvulsaTRX: ") + error.what(), "",
                      false, false);
    }
    p_EsperaResultados(*lista);
    p_LiberaControlesGuardados("");
}

std::unique_ptr<TQuorvanelResultList> TTratSessao::f_CriaListaResultados() const {
    // At least one slot: a kind without any would wait for a free one for ever.
    const int slots = std::max(
        1, controller_.v_CfgMonGenerico()->v_QtdMaxSimult.at(static_cast<std::size_t>(v_IndTh)));
    auto lista = std::make_unique<TQuorvanelResultList>();
    for (int i = 0; i < slots; ++i) {
        lista->Add(std::make_unique<TQrvResult>());
    }
    return lista;
}

// Returns once every slot reports its file thread as ended, checking again after each pause, and
// then collects the ended threads.
void TTratSessao::p_EsperaResultados(const TQuorvanelResultList& lista) {
    auto terminaram = [&lista] {
        for (int i = 0; i < lista.Count(); ++i) {
            if (!lista.f_GetItems(i)->ThreadArquivoTerminou()) {
                return false;
            }
        }
        return true;
    };
    while (!terminaram()) {
        p_ProcessaMensagens(kPausa);
    }
    // Only ended threads are taken: file_threads_ is shared by the whole session, and tasks
    // running in parallel may still have files in progress.
    p_RecolheThreadsArquivo(false);
}

void TTratSessao::p_AdotaThreadArquivo(std::unique_ptr<TThreadCadaArquivo> thread) {
    // A task of thousands of files must not keep thousands of ended threads until its end.
    p_RecolheThreadsArquivo(false);
    // Taken after the collection above, which locks this same mutex itself.
    std::lock_guard lock(file_threads_mutex_);
    file_threads_.push_back(std::move(thread));
}

// Joins and frees file threads: the ended ones, or with todas also those still running, in which
// case it waits for them.
void TTratSessao::p_RecolheThreadsArquivo(bool todas) {
    std::vector<std::unique_ptr<TThreadCadaArquivo>> recolhidas;
    {
        std::lock_guard lock(file_threads_mutex_);
        // Threads to keep move to the front and the rest behind fim: with A running, B ended and C
        // running, the order becomes A, C, B and only B is taken out.
        auto fim = std::stable_partition(
            file_threads_.begin(), file_threads_.end(),
            [todas](const auto& thread) { return !todas && !thread->Terminou(); });
        std::move(fim, file_threads_.end(), std::back_inserter(recolhidas));
        file_threads_.erase(fim, file_threads_.end());
    }
    // Joined outside the lock, so other tasks can hand in new threads while this one waits.
    for (auto& thread : recolhidas) {
        thread->join();
    }
}

} // namespace qorvex::agent
