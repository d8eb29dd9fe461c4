#include "agent/core/session/trat_sessao.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "agent/core/agent_controller.h"
#include "agent/core/processing/additional_processing.h"
#include "agent/core/session/activation_window.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_sync.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "shared/app_terminating.h"
#include "shared/status_paths.h"

namespace qorvex::agent {
namespace {

// Called from the constructor's initialisers, so a kind outside 0 to kSessionKinds - 1 stops the
// construction before the table is indexed.
const StatusSessao& status_da_sessao(int v_IndTh) {
    if (v_IndTh < 0 || v_IndTh >= kSessionKinds) {
        throw std::out_of_range("TTratSessao: tipo de sessão " + std::to_string(v_IndTh));
    }
    return kStatusSessoes[static_cast<std::size_t>(v_IndTh)];
}

// Sleeps up to ms, in short steps so that a stop is not held up.
void dorme(std::int64_t ms, const TTratSessao& sessao) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!sessao.f_Interromper()) {
        const auto agora = std::chrono::steady_clock::now();
        if (agora >= fim) {
            return;
        }
        // The step is the smaller of the rest and 100 ms: a wait of 250 ms sleeps about 100, 100
        // and 50. An interrupted wait returns early without telling the caller, who must ask
        // f_Interromper again.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            fim - agora, std::chrono::milliseconds(100)));
    }
}

} // namespace

DadosAtivacao f_DadosAtivacaoDaConfiguracao(const t_CfgMonGenerico& cfg, int v_IndTh) {
    // A negative kind becomes a huge index here, which at() rejects with std::out_of_range just as
    // it does one past the end.
    const auto k = static_cast<std::size_t>(v_IndTh);
    return {cfg.v_Ativar.at(k), cfg.v_JanelasAtivacao.at(k), cfg.v_TempoDormeConsulta.at(k)};
}

TTratSessao::TTratSessao(TAgenteTratador& controller, int kind, std::string id)
    : v_IdStr(std::move(id)), v_NomeArqLst(status_da_sessao(kind).lista), v_IndTh(kind),
      v_Caption(status_da_sessao(kind).caption), controller_(controller) {
    tmAtualizaLumic = std::make_unique<TMyTimer>();
    // The callback holds a bare this, so the timer must not outlive the session; the destructor
    // resets it explicitly.
    tmAtualizaLumic->SetOnTimer([this] { p_GravaListaTty(); });
    tmAtualizaLumic->SetInterval(1000);
    tmAtualizaLumic->SetEnabled(true);
}

TTratSessao::~TTratSessao() {
    // File threads still write event lines through the timer: they go first.
    p_RecolheThreadsArquivo(true);
    // A kind without tasks' ends (one pass of its own) logs its kept controls off here.
    std::multimap<std::string, std::unique_ptr<quorvanel::TCustomQuorvanelApi>> guardados;
    {
        std::lock_guard lock(controles_mutex_);
        guardados.swap(controles_guardados_);
    }
    for (auto& [tarefa, api] : guardados) {
        p_DescartaQorvApiX(api);
    }
    tmAtualizaLumic.reset();
}

bool TTratSessao::Ativar() const {
    return controller_.v_CfgMonGenerico()->v_Ativar.at(static_cast<std::size_t>(v_IndTh));
}

bool TTratSessao::f_TrataTarefa(const std::string&, t_CfgTarefaEspecifica&, TQuorvanelResultList&) {
    return false;
}

int TTratSessao::f_RecebeArquivoAvulso(TQrvResult&) {
    return -1;
}

int TTratSessao::f_IncluiArquivoAvulso(TQrvResult&) {
    return 0;
}

TThreadCadaArquivo* TTratSessao::f_CriaThreadRecebeArquivoAvulso(TQrvResult&) {
    return nullptr;
}

TThreadCadaArquivo* TTratSessao::f_CriaThreadIncluiArquivoAvulso(TQrvResult&) {
    return nullptr;
}

bool TTratSessao::f_ProcessaSolicitacoesAvulsas(TQuorvanelResultList&) {
    return false;
}

// The returned writer captures this and must not be called after the session is gone. The call
// inside is virtual, so a kind's own p_LinhaEvento is the one used.
t_MetodoLinhaEvento TTratSessao::f_MetodoLinhaEvento() {
    return [this](bool v_Erro, const std::string& v_Mensagem, const std::string& v_Sistema,
                  bool v_StProgresso, bool v_Temp) {
        p_LinhaEvento(v_Erro, v_Mensagem, v_Sistema, v_StProgresso, v_Temp);
    };
}

TNotifyStatusFtp TTratSessao::f_MetodoStatusFtp() {
    return [this](const void* Sender, bool v_Erro, const std::string& v_LinhaStatus,
                  const std::string& v_IdTarefa, bool v_StProgresso, bool v_Temp) {
        p_OnStatusFtp(Sender, v_Erro, v_LinhaStatus, v_IdTarefa, v_StProgresso, v_Temp);
    };
}

bool TTratSessao::f_ExecutarProcAdic(const t_CfgProcAdic& v_CfgProcAdic,
                                     T_SituacaoMacros v_SituacaoMacros,
                                     const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                     bool v_AltMsgAntes) {
    return agent::f_ExecutarProcAdic(v_CfgProcAdic, v_SituacaoMacros, v_CfgTarefaEspecifica,
                                     v_AltMsgAntes, f_MetodoLinhaEvento());
}

bool TTratSessao::f_Interromper() const {
    return application_terminating() || controller_.v_FinalizarAplicacao.load() ||
           (v_MyThreadTratSessao != nullptr && v_MyThreadTratSessao->Terminated());
}

// Both branches must give the same pointer for the whole activation: p_Sincroniza compares
// families by address.
const void* TTratSessao::f_FamiliaSincronizada() const {
    if (v_MyThreadTratSessao != nullptr) {
        return v_MyThreadTratSessao;
    }
    return this;
}

TDateTime TTratSessao::f_UltimaAtivacao() const {
    if (v_MyThreadTratSessao != nullptr) {
        return v_MyThreadTratSessao->UltimaAtivacao();
    }
    return std::atomic_ref<TDateTime>(controller_.v_UltimaAtivacao(v_IndTh)).load();
}

void TTratSessao::p_DefineUltimaAtivacao(TDateTime value) {
    if (v_MyThreadTratSessao != nullptr) {
        v_MyThreadTratSessao->SetUltimaAtivacao(value);
        return;
    }
    std::atomic_ref<TDateTime>(controller_.v_UltimaAtivacao(v_IndTh)).store(value);
}

DadosAtivacao TTratSessao::f_DadosAtivacao() const {
    if (v_MyThreadTratSessao != nullptr) {
        return v_MyThreadTratSessao->f_DadosAtivacao();
    }
    return f_DadosAtivacaoDaConfiguracao(*controller_.v_CfgMonGenerico(), v_IndTh);
}

// Returns a reference so that p_VerificaAtivacao can change the interval in place. Without a
// thread the value is kept in the session and carries over to its next check.
std::uint32_t& TTratSessao::intervalo_verificacao() {
    return v_MyThreadTratSessao != nullptr ? v_MyThreadTratSessao->v_Intervalo
                                           : intervalo_sem_thread_;
}

void TTratSessao::p_ExecutaSessao() {
    try {
        // An empty text means the configuration was loaded; with an error neither the interval nor
        // the status is touched.
        if (const std::string erro = controller_.config().p_CarregaConfiguracaoGenerica();
            !erro.empty()) {
            // The activation is skipped: it would run on values the operator did not mean.
            controller_.p_LogErros("Excecao em p_LoopExecutaThread: " + erro);
            return;
        }
        std::uint32_t& intervalo = intervalo_verificacao();
        // The value 1 marks an interval not yet set; one already shortened to 10000 is left alone.
        if (intervalo == 1) {
            intervalo = 60000;
        }
        p_VerificaAtivacao(true);
    } catch (const std::exception& error) {
        controller_.p_LogErros(std::string("Excecao em p_LoopExecutaThread: ") + error.what());
    }
}

// When the calculation throws, the error is logged and the result keeps its defaults with a
// remaining time of 0, so the caller still gets a usable value.
ProximaAtivacao TTratSessao::p_CalculaTempoProximaAtivacao() {
    ProximaAtivacao proxima;
    try {
        const DadosAtivacao dados = f_DadosAtivacao();
        proxima =
            f_CalculaProximaAtivacao(now(), dados.Janelas, dados.TempoDorme, f_UltimaAtivacao());
    } catch (const std::exception& error) {
        proxima.restante_ms = 0;
        controller_.p_LogErros(std::string("Exceção p_CalculaTempoProximaAtivacao: ") +
                               error.what());
    }
    // Milliseconds to a fraction of a day: 43200000 ms gives 0.5.
    v_TempoRestante = static_cast<double>(proxima.restante_ms) / 86400000.0;
    return proxima;
}

// With 300000 ms left the interval stays at 60000 and nothing runs. With 90000 it drops to 10000,
// still without running, as 90000 is not below it. With 8000 the call sleeps those 8 s, sets the
// rest to 0 and, if the window is active and executar is true, starts the activation.
void TTratSessao::p_VerificaAtivacao(bool executar) {
    const ProximaAtivacao proxima = p_CalculaTempoProximaAtivacao();
    std::int64_t restante = proxima.restante_ms;
    const TDateTime agora = now();
    const std::string prefixo = f_PrefixoStatus(agora, restante);
    p_SetTextStatus(f_TextoProximaExecucao(agora, restante));
    std::uint32_t& intervalo = intervalo_verificacao();
    if (restante > 119999) {
        intervalo = std::max<std::uint32_t>(intervalo, 60000);
    } else {
        if (intervalo == 60000) {
            intervalo = 10000;
        }
        if (restante <= 10000) {
            dorme(restante, *this);
            restante = 0;
        }
        if (!proxima.janela_ativa) {
            p_SetTextStatus(prefixo + ": Janela horária não ativa!");
        } else if (executar && restante < static_cast<std::int64_t>(intervalo)) {
            p_SetTextStatus(prefixo + ": Pronto para executar");
            // A stop may have cut the sleep above short, in which case the rest was set to 0 all
            // the same; this test keeps the activation from starting.
            if (!f_Interromper()) {
                p_AtivarTratador();
                // Refreshes the status and the remaining time after the run. Passing false
                // prevents another activation, so the recursion goes one level deep, though it may
                // still sleep through a rest of up to 10 s.
                p_VerificaAtivacao(false);
            }
        }
    }
    p_SinalizaParaMonitorLumicGen(Ativar());
}

void TTratSessao::p_ResetaUltimaAtivacao() {
    p_DefineUltimaAtivacao(0);
}

bool TTratSessao::f_PeriodicidadePermite(const std::string& v_IdTarefa,
                                         const UltimaExecucaoOperacao& onde,
                                         const t_Periodicidade& v_Periodicidade,
                                         bool v_Habilitada) {
    return agent::f_PeriodicidadePermite(controller_.config().task_file(v_IdTarefa), onde,
                                         v_Periodicidade, v_Habilitada);
}

void TTratSessao::p_ContaResultado(const std::string& v_IdTarefa, int codigo, std::int64_t bytes) {
    const auto agora = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    controller_.metrics().p_ContaArquivo(v_IdStr, v_IdTarefa, codigo, bytes, agora);
}

void TTratSessao::p_AtivarTratador() {
    v_Executando = true;
    std::string passo = "2";
    try {
        p_InicializaTratador();
        passo = "3";
        p_LinhaEvento(false,
                      "============ Reativando processamento " + v_IdStr + " ============", "",
                      false, false);
        passo = "4";
        v_Sinalizacao = kSinalizacaoProcessando;
        p_SinalizaParaMonitorLumicGen(true);
        passo = "5";
        const auto v_Inicio = std::chrono::steady_clock::now();
        try {
            p_TrataSessao();
        } catch (...) {
            v_Sinalizacao = kSinalizacaoPreparando;
            p_SinalizaParaMonitorLumicGen(true);
            throw;
        }
        v_Sinalizacao = kSinalizacaoPreparando;
        p_SinalizaParaMonitorLumicGen(true);
        controller_.metrics().p_ContaAtivacao(
            v_IdStr,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - v_Inicio).count());
        passo = "6";
        p_LinhaEvento(false, "............ Passou ativação " + v_IdStr + " ............", "", false,
                      false);
        passo = "7";
        p_DefineUltimaAtivacao(now());
        passo = "8";
        v_Sinalizacao = kSinalizacaoOcioso;
        p_SinalizaParaMonitorLumicGen(true);
        passo = "9";
    } catch (const std::exception& error) {
        p_LinhaEvento(true,
                      ">>>>> Exceção TTratSessao.p_AtivarTratador (" + v_IdStr +
                          "), Passo=" + passo + ":" + error.what(),
                      "", false, false);
    }
    // The last flush also after an error, so that no line of the activation, the error's
    // included, stays unpublished: the timer fires at once and disables itself.
    {
        std::lock_guard lock(v_CS_tmAtualizaLumic);
        tmAtualizaLumic->SetInterval(1);
    }
    while (tmAtualizaLumic->Enabled()) {
        p_ProcessaMensagens(std::chrono::milliseconds(10));
    }
    v_Executando = false;
    const auto cfg = controller_.v_CfgMonGenerico();
    if (cfg->v_EnvMailErros && cfg->v_PeriodMailErros == 1) {
        try {
            controller_.p_TransfereArqLogParaPastaSaida(v_IndTh, "");
        } catch (const std::exception& error) {
            controller_.p_LogErros("Excecao em TTratSessao.p_AtivarTratador (" + v_IdStr +
                                   "), Passo=" + passo + ":" + error.what());
        }
    }
}

} // namespace qorvex::agent
