#pragma once

// A session kind that exists only in the tests: it runs whatever the test's script says for the
// activation and for each task, inside a real controller with its data folder, configuration,
// status files and logs. Shared by the session tests (also built under ThreadSanitizer).

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/agent_controller.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"
#include "shared/activity_settings.h"
#include "shared/app_terminating.h"
#include "shared/datetime.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent::test {

class TTratTeste;

// What the test kind does, and what it saw.
struct Roteiro {
    int v_IndTh = 3;
    std::uint32_t publicacao_ms = 5000;
    // The activation's work; empty: the task loop.
    std::function<void(TTratTeste&)> sessao;
    // One task; empty: nothing done.
    std::function<bool(TTratTeste&, const std::string&, t_CfgTarefaEspecifica&,
                       TQuorvanelResultList&)>
        tarefa;
    // The lane of a task; empty: the framework's (a lane of its own).
    std::function<std::string(const std::string&)> fila;
    // The loose-request worker; empty: no requests.
    std::function<bool(TTratTeste&, TQuorvanelResultList&)> avulsos;

    std::atomic<int> ativacoes{0};
    std::atomic<std::thread::id> thread_da_sessao{};
    std::mutex mutex;
    std::vector<std::string> tarefas_feitas; // in the order they began
};

inline Roteiro* g_roteiro = nullptr;

class TTratTeste : public TTratSessao {
public:
    explicit TTratTeste(TAgenteTratador& controller) : TTratTeste(controller, g_roteiro->v_IndTh) {}
    TTratTeste(TAgenteTratador& controller, int kind) : TTratSessao(controller, kind, "teste") {
        v_IntervaloPublicacao = g_roteiro->publicacao_ms;
    }
    void set_publicacao(std::uint32_t ms) { v_IntervaloPublicacao = ms; }

    void p_TrataSessao() override {
        ++g_roteiro->ativacoes;
        g_roteiro->thread_da_sessao = std::this_thread::get_id();
        if (g_roteiro->sessao) {
            g_roteiro->sessao(*this);
        } else {
            p_TrataTarefas();
        }
    }

    bool f_TrataTarefa(const std::string& tarefa, t_CfgTarefaEspecifica& cfg,
                       TQuorvanelResultList& lista) override {
        {
            std::lock_guard lock(g_roteiro->mutex);
            g_roteiro->tarefas_feitas.push_back(tarefa);
        }
        return g_roteiro->tarefa ? g_roteiro->tarefa(*this, tarefa, cfg, lista) : false;
    }

    std::string f_FilaDaTarefa(const std::string& tarefa) override {
        return g_roteiro->fila ? g_roteiro->fila(tarefa) : TTratSessao::f_FilaDaTarefa(tarefa);
    }

    bool f_ProcessaSolicitacoesAvulsas(TQuorvanelResultList& lista) override {
        return g_roteiro->avulsos ? g_roteiro->avulsos(*this, lista) : false;
    }
};

using TThreadTeste = TThreadSessaoDe<TTratTeste>;

// A controller over a fresh data folder whose kinds all start the test kind's thread. The test
// thread is the main thread: its loop is current and is pumped while an activation runs.
class SessionFixture : public ::testing::Test {
protected:
    SessionFixture() {
        activity.data_folder = dir.file("data") + "/";
        activity.run_control_file = activity.data_folder + "RunSvAGT.ini";
        std::filesystem::create_directories(activity.data_folder);
        loop.make_current();
        g_roteiro = &roteiro;
        make_controller();
    }
    ~SessionFixture() override {
        controller.reset();
        g_roteiro = nullptr;
        set_clock({});
        set_application_terminating(false);
    }

    // A fresh controller over the data folder (a stopped one takes no more activations), with
    // the test kind's settings.
    void make_controller() {
        controller.reset();
        set_application_terminating(false);
        controller = std::make_unique<TAgenteTratador>(
            ControllerSetup{activity, {}, activity.data_folder + "Qorvex.ini", "qorvex"}, loop);
        controller->set_session_thread_factory(
            [this](int kind, std::atomic<bool>& alive, EventLoop& main_loop,
                   SessionThread::TerminationHandler on_terminate) {
                return std::make_unique<TThreadTeste>(*controller, kind, alive, main_loop,
                                                      std::move(on_terminate));
            });
        configure([](t_CfgMonGenerico& cfg) {
            cfg.v_Ativar.fill(true);
            cfg.v_GeraLogErros = true;
            cfg.v_GeraLogEventos = true;
            cfg.v_FormaGeracaoLog = 1;
            cfg.v_TarefasParalelo.fill(1);
            cfg.v_QtdMaxSimult.fill(1);
            cfg.v_TempoDormeConsulta.fill(600000);
            cfg.v_SincronizarThreads = false;
            // Tests drop a file and activate at once; the settle time has tests of its own.
            cfg.v_SegundosArquivoEstavel = 0;
        });
        configure([this](t_CfgMonGenerico& cfg) {
            cfg.v_ArqLogErros = activity.data_folder + "Erros.log";
            for (int k = 0; k < kSessionKinds; ++k) {
                cfg.v_ArqRelat[static_cast<std::size_t>(k)] =
                    activity.data_folder + "Eventos" + std::to_string(k) + ".log";
            }
        });
    }

    void configure(const std::function<void(t_CfgMonGenerico&)>& change) {
        t_CfgMonGenerico cfg = *controller->v_CfgMonGenerico();
        change(cfg);
        ASSERT_TRUE(controller->config().p_RegravaConfiguracaoGenerica(cfg));
    }

    // Every open hour of every day, with the kind's own interval.
    static t_JanelasAtivacao sempre_aberta() {
        t_JanelasAtivacao janelas{};
        for (auto& dia : janelas) {
            for (auto& hora : dia) {
                hora = {true, 0, 59, 0};
            }
        }
        return janelas;
    }

    // Fixes the clock at a local date and time.
    static void set_now(TDateTime value) {
        const auto moment = to_time_point(value);
        ASSERT_TRUE(moment.has_value());
        set_clock([moment] { return *moment; });
    }

    void add_task(const std::string& key) {
        t_CfgTarefaEspecifica rec;
        ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica(key, rec));
    }

    // One timer tick of the kind: its thread checks and, when due, runs; the main loop is
    // pumped until the thread has ended.
    void run_check(int kind) {
        controller->p_CriaThread(kind);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (controller->thread_alive(kind) && std::chrono::steady_clock::now() < limit) {
            loop.run_once(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(controller->thread_alive(kind)) << "the check did not end";
    }

    std::string fms() const { return activity.data_folder + "Qorvex.fms/"; }
    std::string status(int kind, const std::string& key) const {
        const std::string lista = kStatusSessoes[static_cast<std::size_t>(kind)].lista;
        return f_LerIni(fms() + lista.substr(0, lista.rfind('.')) + ".tty/Status.ini", "Status",
                        key, "<none>");
    }
    // The published pieces of a kind, in order, as text.
    std::vector<std::string> pieces(int kind) const {
        const std::string lista = kStatusSessoes[static_cast<std::size_t>(kind)].lista;
        const std::string pasta = fms() + lista.substr(0, lista.rfind('.')) + ".tty/";
        std::vector<std::string> found;
        for (int n = 1; std::filesystem::exists(pasta + std::to_string(n) + ".tty"); ++n) {
            found.push_back(qorvex::test::read_text(pasta + std::to_string(n) + ".tty"));
        }
        return found;
    }
    static std::string joined(const std::vector<std::string>& parts) {
        std::string all;
        for (const auto& part : parts) {
            all += part;
        }
        return all;
    }

    qorvex::test::TempDir dir;
    ActivitySettings activity;
    EventLoop loop;
    Roteiro roteiro;
    std::unique_ptr<TAgenteTratador> controller;
};

} // namespace qorvex::agent::test
