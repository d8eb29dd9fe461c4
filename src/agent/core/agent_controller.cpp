#include "agent/core/agent_controller.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <limits>
#include <utility>

#include "agent/core/agent_identity.h"
#include "agent/core/logging/append_file.h"
#include "agent/core/logging/audit_log.h"
#include "agent/core/logging/error_log.h"
#include "agent/core/logging/error_mail.h"
#include "agent/core/logging/ftp_lines.h"
#include "agent/core/logging/ftp_register.h"
#include "agent/core/logging/log_retention.h"
#include "agent/core/logging/log_writer.h"
#include "agent/core/logging/mail_staging.h"
#include "agent/core/run_control_stop.h"
#include "agent/core/session/activation_window.h"
#include "agent/core/session/session_kinds.h"
#include "agent/core/session/thread_sync.h"
#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/wake_folders.h"
#include "platform/file_owner.h"
#include "platform/service_notify.h"
#include "platform/tick.h"
#include "shared/activity_constants.h"
#include "shared/app_terminating.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/message_pump.h"
#include "shared/paths.h"
#include "shared/protected_file_text.h"
#include "shared/status_paths.h"
#include "shared/system_info.h"
#include "shared/version_in_use.h"

namespace qorvex::agent {

namespace {

// The network-download kind, which the service's wakes are for.
constexpr int kTipoRecepcao = 0;

// Atomic because the pointer can be read from one thread while another sets or clears it.
std::atomic<TAgenteTratador*> g_controller{nullptr};

// A custom configuration file is used exactly as given; otherwise the name is built from the data
// folder and the program's base name.
std::string general_file(const ControllerSetup& setup) {
    if (!setup.v_CustomArqCfg.empty()) {
        return setup.v_CustomArqCfg;
    }
    return setup.activity.data_folder + setup.program_base_name + ".INI";
}

// A run-control name from the command line: a bare name lies in the data folder, as the
// start-up module places it, never in whatever folder the process was started from.
std::string place_in_data_folder(const std::string& name, const std::string& data_folder) {
    // With data folder "/d/", "ctl.ini" becomes "/d/ctl.ini", while "./ctl.ini" contains a slash
    // and is left alone.
    return name.find('/') == std::string::npos ? data_folder + name : name;
}

// Each kind's own activation thread (session_kinds.h).
SessionThreadFactory default_factory(TAgenteTratador& controller) {
    // The controller is captured by reference, so the factory must not be used after the
    // controller is gone.
    return [&controller](int kind, std::atomic<bool>& alive, EventLoop& loop,
                         SessionThread::TerminationHandler on_terminate) {
        return f_CriaThreadSessao(controller, kind, alive, loop, std::move(on_terminate));
    };
}

// Event-line index keys reset at the end, per kind; the FTP kinds have none.
constexpr std::array<const char*, kSessionKinds> kEventLineIndexKeys = {
    "IndLinhaEvento",
    "IndLinhaEventoRecibos",
    "IndLinhaEventoUploadGen",
    "IndLinhaEventoComandos",
    "IndLinhaEventosDownloadsAvulsos",
    "IndLinhaEventosUploadsAvulsos",
    nullptr,
    nullptr};

} // namespace

TAgenteTratador* AgenteTratador() {
    return g_controller.load();
}

void set_AgenteTratador(TAgenteTratador* controller) {
    g_controller.store(controller);
}

TAgenteTratador::TAgenteTratador(ControllerSetup setup, EventLoop& main_loop)
    : setup_(std::move(setup)), main_loop_(main_loop),
      config_(setup_.activity.data_folder, general_file(setup_)),
      path_tray_(setup_.activity.data_folder), run_control_file_(setup_.activity.run_control_file),
      factory_(default_factory(*this)),
      historico_(history::history_path(setup_.activity.data_folder)) {
    const std::string erro_configuracao = config_.p_CarregaConfiguracaoInicial();
    path_tray_.p_DefineRaiz(setup_.activity.data_folder + kRaizFmsAgente);
    if (!create_data_folder()) {
        return;
    }
    config_.narrow_history_logs();
    warn_of_open_data_folder();
    if (!erro_configuracao.empty()) {
        // The value runs on its default; the operator must learn why the file was not taken.
        p_LogErros(erro_configuracao);
        p_LogEventoWindows(kServiceName, 999, erro_configuracao, kApplicationTitle);
    }
    // The tray panel's message identifier has no use on Linux; its settings file is still
    // where the panels look for it.
    const std::string lumic =
        f_LerIni(config_.NomeCfg(), kSecaoMonitor, "NomeExecLumic", "Lumic.Exe");
    v_NomeCfgLumic_ = setup_.activity.data_folder + f_NomeSemExtensao(lumic) + ".ini";

    switches_ = read_session_switches(setup_.arguments);
    if (switches_.run_control_name && !switches_.run_control_name->empty()) {
        run_control_file_ =
            place_in_data_folder(*switches_.run_control_name, setup_.activity.data_folder);
    }
    run_control_trusted();
    clear_stop_requests(run_control_file_, true, kNoInstanceSection);
    p_GravaVersaoEmUso(config_.NomeCfg());

    v_IntervalFinaliza = 5000;
    v_IntervalMonitorSysTray = 9000;
    v_IntervalTransLogErrosDiario = 60000;
    const TDateTime agora = now();
    for (int kind = 0; kind < 6; ++kind) {
        v_UltimaAtivacao(kind) = agora;
    }
}

TAgenteTratador::~TAgenteTratador() {
    // Its listings end at once; the kinds' threads are waited for below.
    despertador_servico_.reset();
    p_EsperaFinalizacaoThreads();
    if (created()) {
        p_GravaMetricas(true);
        reset_status_keys();
    }
    if (AgenteTratador() == this) {
        set_AgenteTratador(nullptr);
    }
}

bool TAgenteTratador::create_data_folder() {
    const std::string& folder = setup_.activity.data_folder;
    if (f_CriaPastas(folder)) {
        // The status root too: the monitoring file is written there from the first signal on.
        f_CriaPastas(path_tray_.f_DirFms());
        return true;
    }
    // errno may be 0 even though the creation failed; EACCES then stands in, so the message
    // carries a real error code.
    const int code = errno != 0 ? errno : EACCES;
    startup_error_ = std::to_string(code) + " - Sem permissão para criar " + folder;
    p_LogEventoWindows(kServiceName, 5, startup_error_, kDisplayName);
    return false;
}

void TAgenteTratador::reset_status_keys() {
    // All the keys change in one update of the file, not in a separate write for each.
    ini_update(
        config_.NomeCfg(),
        [&](IniDocument& doc) {
            doc.set("JanelaServidor", "Handle", "");
            doc.set(kSecaoMonitor, "Sinalizacao", "0");
            for (std::size_t kind = 0; kind < kEventLineIndexKeys.size(); ++kind) {
                // Kinds this process was not started for keep their index, so ending a partial run
                // does not disturb them. The activity tick below is spared in partial mode in the
                // same way.
                if (switches_.v_CarregaSessao[kind] && kEventLineIndexKeys[kind] != nullptr) {
                    doc.set(kSecaoMonitor, kEventLineIndexKeys[kind], "0");
                }
            }
            if (!switches_.v_FuncaoParcial) {
                doc.set(kSecaoMonitor, kChaveMonitorTick, "0");
            }
        },
        IniAccess::owner_only);
}

// Returns a reference, so callers can assign through it. The default branch takes 7 and also any
// number outside the range.
TDateTime& TAgenteTratador::v_UltimaAtivacao(int v_IndTh) {
    switch (v_IndTh) {
    case 0:
        return v_UltimaAtivacaoEntradas;
    case 1:
        return v_UltimaAtivacaoUploadsEspecificos;
    case 2:
        return v_UltimaAtivacaoUploadsGenericos;
    case 3:
        return v_UltimaAtivacaoComandos;
    case 4:
        return v_UltimaAtivacaoEntradasAvulsas;
    case 5:
        return v_UltimaAtivacaoUploadsAvulsos;
    case 6:
        return v_UltimaAtivacaoDownloadsFtp;
    default:
        return v_UltimaAtivacaoUploadsFtp;
    }
}

// An empty factory restores the default one, so factory_ stays callable.
void TAgenteTratador::set_session_thread_factory(SessionThreadFactory factory) {
    factory_ = factory ? std::move(factory) : default_factory(*this);
}

void TAgenteTratador::p_CriaThread(int v_IndTh, bool despertado) {
    if (v_IndTh < 0 || v_IndTh >= kSessionKinds) {
        return;
    }
    const std::size_t k = index(v_IndTh);
    if (ThSessaoAtiva[k].load() || !switches_.v_CarregaSessao[k] || v_FinalizarAplicacao.load()) {
        return;
    }
    if (!v_CfgMonGenerico()->v_Ativar[k]) {
        p_MarcaSessaoDesligada(k);
        return;
    }
    v_SessaoMarcadaDesligada[k] = false;
    // The previous thread of the kind has ended (its flag is clear): joining it is immediate.
    ThAtivar[k].reset();
    if (despertado) {
        // Due now, as a manual activation is; the thread still honours the activation windows.
        std::atomic_ref<TDateTime>(v_UltimaAtivacao(v_IndTh)).store(0);
    }
    ThAtivar[k] = factory_(v_IndTh, ThSessaoAtiva[k], main_loop_, [this, k](SessionThread&) {
        if (!v_DespertarPendente[k]) {
            return;
        }
        // The thread that ends is the one ThAtivar holds: the next one is made after this
        // returns, by a task that may outlive the controller on a shared loop.
        main_loop_.post([this, k, vida = std::weak_ptr<int>(vida_)] {
            if (vida.lock()) {
                p_FimDaAtivacao(k);
            }
        });
    });
    ThAtivar[k]->start();
}

void TAgenteTratador::p_FimDaAtivacao(std::size_t k) {
    if (v_DespertarPendente[k]) {
        v_DespertarPendente[k] = false;
        p_DespertaTipo(static_cast<int>(k));
    }
}

void TAgenteTratador::p_DespertaTipo(int v_IndTh) {
    if (v_IndTh < 0 || v_IndTh >= kSessionKinds || !v_CfgMonGenerico()->v_DespertarComArquivos) {
        return;
    }
    const std::size_t k = index(v_IndTh);
    if (ThSessaoAtiva[k].load()) {
        // Never two of a kind at once; the file may have come after its listing.
        v_DespertarPendente[k] = true;
        return;
    }
    p_CriaThread(v_IndTh, true);
}

void TAgenteTratador::p_AtualizaVigilancia() {
    try {
        if (!v_CfgMonGenerico()->v_DespertarComArquivos || v_FinalizarAplicacao.load()) {
            despertador_.reset();
            despertador_servico_.reset();
            return;
        }
        std::vector<PastaDespertar> candidatas = f_PastasDespertarGerais(config_.data_folder());
        std::vector<QuorvanelLogon> logons;
        for (const std::string& tarefa : f_NomesDasTarefas(config_.f_LerNomesTarefas())) {
            t_CfgTarefaEspecifica c;
            if (config_.p_CarregaConfiguracaoEspecifica(tarefa, c).empty()) {
                for (PastaDespertar& p : f_PastasDespertar(tarefa, c)) {
                    candidatas.push_back(std::move(p));
                }
                if (c.v_ExecutarRxQuorvanel && c.v_AcaoSobreListaArqDisp == alReceber) {
                    logons.push_back(f_LogonDaTarefa(c));
                }
            }
        }
        // A kind that is not loaded or is switched off has nothing to be woken for.
        const auto cfg = v_CfgMonGenerico();
        if (!switches_.v_CarregaSessao[index(kTipoRecepcao)] ||
            !cfg->v_Ativar[index(kTipoRecepcao)]) {
            logons.clear();
        }
        if (!despertador_servico_) {
            despertador_servico_ = std::make_unique<TDespertadorServico>(
                [this, vida = std::weak_ptr<int>(vida_)] {
                    main_loop_.post([this, vida] {
                        if (vida.lock()) {
                            p_DespertaTipo(kTipoRecepcao);
                        }
                    });
                },
                [this] { return f_EsperaRecepcao(); },
                [this](quorvanel::TCustomQuorvanelApi& api, const QuorvanelLogon& logon) {
                    return f_AbriuSessaoQuorvanel(api, logon);
                });
        }
        despertador_servico_->p_Vigia(logons);
        std::vector<PastaDespertar> pastas;
        for (PastaDespertar& p : candidatas) {
            const std::size_t k = index(p.v_IndTh);
            if (switches_.v_CarregaSessao[k] && cfg->v_Ativar[k]) {
                pastas.push_back(std::move(p));
            }
        }
        if (!despertador_) {
            despertador_ = std::make_unique<TDespertadorPastas>(
                main_loop_, [this](int kind) { p_DespertaTipo(kind); },
                [this](const std::string& linha) { p_LogErros(linha); });
        }
        despertador_->p_Vigia(pastas);
    } catch (const std::exception& error) {
        p_LogErros(std::string("Exceção p_AtualizaVigilancia: ") + error.what());
    }
}

QuorvanelLogon
TAgenteTratador::f_LogonDaTarefa(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) const {
    if (v_CfgTarefaEspecifica.v_QualConfigQuorvanel != 0) {
        const t_CfgTarefaEspecifica& t = v_CfgTarefaEspecifica;
        return {t.v_NomeCfgQuorvanel,    t.v_ContextoQuorvanelLogon, t.v_UsuarioQuorvanelLogon,
                t.v_SenhaQuorvanelLogon, t.v_VisualizarStatus,       t.v_VisualizarProgresso};
    }
    const auto g = v_CfgMonGenerico();
    return {g->v_NomeCfgQuorvanel,    g->v_ContextoQuorvanelLogon, g->v_UsuarioQuorvanelLogon,
            g->v_SenhaQuorvanelLogon, g->v_VisualizarStatus,       g->v_VisualizarProgresso};
}

std::int64_t TAgenteTratador::f_EsperaRecepcao() const {
    const auto cfg = v_CfgMonGenerico();
    if (v_FinalizarAplicacao.load() || application_terminating() || !cfg->v_DespertarComArquivos ||
        !cfg->v_Ativar[index(kTipoRecepcao)]) {
        return 0;
    }
    const DadosAtivacao d = f_DadosAtivacaoDaConfiguracao(*cfg, kTipoRecepcao);
    return f_EsperaPermitidaMs(now(), d.Janelas, d.TempoDorme);
}

void TAgenteTratador::p_MarcaSessaoDesligada(std::size_t k) {
    // A kind switched off while the agent runs gets no more threads, so none of its own would
    // ever tell the panels; without this they would keep showing the session as it last ran.
    if (v_SessaoMarcadaDesligada[k]) {
        return;
    }
    v_SessaoMarcadaDesligada[k] = true;
    const std::string status = path_tray_.f_ArqStatTty(kStatusSessoes[k].lista);
    try {
        if (f_ArquivoExiste(status)) {
            ini_update(
                status,
                [](IniDocument& doc) { doc.set(kSecaoStatus, kChaveStatusAtivo, f_SimNao(false)); },
                IniAccess::shared, IniFlush::rename_only);
        }
    } catch (const std::exception& error) {
        p_LogErros(std::string("Exceção p_MarcaSessaoDesligada: ") + error.what());
    }
}

// Only asks the running threads to end and returns without waiting; p_EsperaFinalizacaoThreads
// does the waiting.
void TAgenteTratador::p_SinalizaFimThreads() {
    for (std::size_t k = 0; k < ThAtivar.size(); ++k) {
        if (ThSessaoAtiva[k].load() && ThAtivar[k]) {
            ThAtivar[k]->Terminate();
        }
    }
}

// Returns only when the flag of each kind is clear. Because it pumps the main loop, it belongs on
// the thread that runs that loop.
void TAgenteTratador::p_EsperaFinalizacaoThreads() {
    p_SinalizaFimThreads();
    auto any_alive = [this] {
        for (const auto& alive : ThSessaoAtiva) {
            if (alive.load()) {
                return true;
            }
        }
        return false;
    };
    // The termination handlers run on this loop, so it is pumped while waiting.
    while (any_alive()) {
        // Each turn waits at most 100 ms, so the flags are looked at again even when no event
        // arrives.
        main_loop_.run_once(std::chrono::milliseconds(100));
    }
}

// The flag is stored before the wake-up, so the loop finds it set when it resumes.
void TAgenteTratador::signal_final_event() {
    final_event_.store(true);
    main_loop_.wake();
}

// Reads and clears in one step, so one signal is taken by one caller only.
bool TAgenteTratador::take_final_event() {
    return final_event_.exchange(false);
}

void TAgenteTratador::p_TerminaAplicacao() {
    signal_final_event();
    set_application_terminating(true);
    v_FinalizarAplicacao.store(true);
    if (f_CorpoSincronizadoEmCurso()) {
        // Called from inside a synchronised body (a session's, a task's or a file's): that body
        // ends only after this returns, and its session thread only after it, so the threads
        // are told to end, and the application or service loop, which ends on the final event,
        // waits for them.
        p_SinalizaFimThreads();
        return;
    }
    p_EsperaFinalizacaoThreads();
}

void TAgenteTratador::warn_of_open_data_folder() {
    const std::string& folder = setup_.activity.data_folder;
    int error_code = 0;
    switch (platform::check_protected_folder(folder, error_code)) {
    case platform::ProtectedFileStatus::foreign_owner:
        p_LogErros("Pasta de dados não pertence ao usuário atual nem ao root: " + folder);
        break;
    case platform::ProtectedFileStatus::writable_by_others:
        p_LogErros("Pasta de dados pode ser alterada pelo grupo ou por outros usuários: " + folder);
        break;
    default:
        break;
    }
}

bool TAgenteTratador::run_control_trusted() {
    // Read every 5 s: the refusal is written when it appears or changes, not at every read.
    std::string refusal = f_ErroArquivoConfiavel(run_control_file_, "Arquivo de controle ");
    if (refusal != run_control_refusal_ && !refusal.empty()) {
        p_LogErros(refusal);
    }
    run_control_refusal_ = std::move(refusal);
    return run_control_refusal_.empty();
}

void TAgenteTratador::p_TestaFinalizar() {
    // A stop request in a file another user could write would let that user stop the agent.
    if (!run_control_trusted()) {
        return;
    }
    const StopRequest request =
        find_stop_request(run_control_file_, setup_.activity.instance, platform::tick_ms());
    if (request == StopRequest::none) {
        return;
    }
    v_FinalizarAplicacao.store(true);
    p_LogErros("* Serviço solicitou encerramento - " + run_control_file_ + "...");
    p_TerminaAplicacao();
}

void TAgenteTratador::p_SinalizaAtividade() {
    try {
        const std::uint32_t t = platform::tick32();
        // A value that cannot be read is reported, and the tick still written: restarting the
        // agent over a typing error in its file would mend nothing.
        if (const std::string erro = config_.p_CarregaConfiguracaoGenerica(); !erro.empty()) {
            p_LogEventoWindows(kServiceName, 999, "Excecao em p_SinalizaAtividade:" + erro,
                               kApplicationTitle);
        }
        const std::string tick = std::to_string(t);
        std::lock_guard lock(config_.v_CS());
        // The general and the run-control files go to the disk with every write: they hold the
        // operator's settings and the stop request, which a crash must not empty. The monitoring
        // file only tells the panels the tick, which the next signal writes again.
        f_GravaIni(config_.NomeCfg(), kSecaoMonitor, kChaveMonitorTick, tick,
                   IniAccess::owner_only);
        f_GravaIni(path_tray_.f_ArqMonFms(), kSecaoMonitor, kChaveMonitorTick, tick,
                   IniAccess::shared, IniFlush::rename_only);
        v_TempoUltimaAtividade_.store(t);
        // The service monitor reads this key of the run-control file it shares with the agent.
        f_GravaIni(run_control_file_, kRunControlMonitorSection, kRunControlTickKey, tick);
        p_GravaMetricas(false);
        if (setup_.activity.collect_activity) {
            f_GravaIni(run_control_file_, run_control_section(setup_.activity.instance),
                       kRunControlActivityKey, tick);
        }
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           std::string("Excecao em p_SinalizaAtividade:") + error.what(),
                           kApplicationTitle);
    }
}

// Every few seconds at most: the collector reads the file when scraped, and a burst of files
// must not become a burst of writes.
constexpr std::chrono::seconds kIntervaloMetricas{5};

void TAgenteTratador::p_GravaMetricas(bool forced) {
    const std::string arquivo = f_ArqMetricasEfetivo(v_CfgMonGenerico()->v_ArqMetricas);
    const std::string erro =
        metrics_.f_Grava(arquivo, std::chrono::steady_clock::now(), kIntervaloMetricas, forced);
    if (!erro.empty()) {
        p_LogErros("Arquivo de métricas " + arquivo + " não gravado: " + erro);
    }
}

void TAgenteTratador::p_SinalizaAtividadeDaSessao() {
    std::uint32_t ultimo = v_TempoUltimaAtividade_.load();
    const std::uint32_t agora = platform::tick32();
    // Of sessions updating at the same moment, the one that moves the mark signals.
    if (agora - ultimo < kSinalRecenteMs ||
        !v_TempoUltimaAtividade_.compare_exchange_strong(ultimo, agora)) {
        return;
    }
    p_SinalizaAtividade();
}

void TAgenteTratador::p_SinalizaGerenciadorServicos() {
    std::array<bool, kSessionKinds> running{};
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        running[static_cast<std::size_t>(kind)] = thread_alive(kind);
    }
    platform::notify_service_alive(service_status_.text(running));
}

void TAgenteTratador::p_Log(const std::string& arquivo, const std::string& mensagem) {
    agent::p_Log(arquivo, mensagem, v_CfgMonGenerico()->v_FormaGeracaoLog);
}

void TAgenteTratador::p_Log(const std::string& arquivo, const std::string& mensagem,
                            int v_FormaGeracaoLog) {
    // The namespace prefix is needed: without it the name would resolve to this same member and
    // call itself without end.
    agent::p_Log(arquivo, mensagem, v_FormaGeracaoLog);
}

void TAgenteTratador::p_LogErros(const std::string& mensagem,
                                 const quorvanel::AuditFields& campos) {
    service_status_.note_error(mensagem);
    agent::p_LogErros(*v_CfgMonGenerico(), mensagem);
    journal_copy(setup_.journal_socket, kJournalErro, mensagem, campos);
}

bool TAgenteTratador::f_LogAuditoria(const quorvanel::AuditFields& campos) {
    const bool gravou =
        agent::f_LogAuditoria(audit_log_file(setup_.activity.data_folder), campos,
                              v_CfgMonGenerico()->v_FormaGeracaoLog, setup_.journal_socket);
    try {
        if (const auto mudou = historico_.p_Grava(campos)) {
            p_LogErros(*mudou);
        }
    } catch (const std::exception& error) {
        p_LogErros(std::string("Histórico de transferências: ") + error.what());
    }
    return gravou;
}

void TAgenteTratador::p_LogEventos(const std::string& v_ArqRelat, const std::string& mensagem,
                                   bool v_StProgresso) {
    const auto cfg = v_CfgMonGenerico();
    // The kind is the one whose event log this is.
    for (int kind = 0; kind < kSessionKinds && !v_StProgresso; ++kind) {
        if (cfg->v_ArqRelat.at(static_cast<std::size_t>(kind)) == v_ArqRelat) {
            service_status_.note_event(kind, mensagem);
            break;
        }
    }
    if (cfg->v_GeraLogEventos && !v_StProgresso && !v_ArqRelat.empty()) {
        agent::p_Log(v_ArqRelat, mensagem, cfg->v_FormaGeracaoLog);
    }
}

bool TAgenteTratador::f_LogEventoDuravel(const std::string& v_ArqRelat,
                                         const std::string& mensagem) {
    const auto cfg = v_CfgMonGenerico();
    if (!cfg->v_GeraLogEventos || v_ArqRelat.empty()) {
        return true;
    }
    return agent::f_LogDuravel(v_ArqRelat, mensagem, cfg->v_FormaGeracaoLog);
}

void TAgenteTratador::p_LogFtp(int v_IndTh, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                               const std::string& mensagem, bool v_ErroFtp) {
    // A task with key "T1" and the message "ok" gives the line "[T1] ok".
    const std::string linha = "[" + v_CfgTarefaEspecifica.v_TarefaChave + "] " + mensagem;
    const auto cfg = v_CfgMonGenerico();
    const std::string trace = ftp_trace_file(*cfg, v_CfgTarefaEspecifica);
    if (!trace.empty()) {
        agent::p_Log(trace, linha, cfg->v_FormaGeracaoLog);
    }
    // Independent of the trace: an error is offered for mailing even when the task has no trace
    // file.
    if (v_ErroFtp) {
        p_GravaLogParaEmailSeNecessario(v_IndTh, linha, v_CfgTarefaEspecifica.v_TarefaChave);
    }
}

// Sends one line to up to three places. The message buffer is skipped for v_SoLog, the trace file
// and error mail are skipped for progress, and the callback receives the line whenever one is set.
void TAgenteTratador::p_LogFtpOnStatus(int v_IndTh, const TNotifyStatusFtp& FOnStatus,
                                       bool v_LogaEvento, bool v_Progresso,
                                       const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                       const std::string& v_Msg, bool v_SoLog,
                                       std::string& v_MsgsLogFtp, bool v_ErroFtp) {
    const std::string linha = ftp_status_text(v_Msg);
    if (!v_SoLog) {
        append_ftp_message(v_MsgsLogFtp, v_CfgTarefaEspecifica.v_TarefaChave, linha, now());
    }
    if (!v_Progresso) {
        p_LogFtp(v_IndTh, v_CfgTarefaEspecifica, linha, v_ErroFtp);
    }
    if (FOnStatus) {
        FOnStatus(this, false, linha, v_CfgTarefaEspecifica.v_TarefaChave, v_Progresso,
                  !v_LogaEvento);
    }
}

void TAgenteTratador::p_FormataProgresso(transports::TOperType AOperType, std::int64_t ATotal,
                                         std::int64_t ATransfered, const std::string& /*AMessage*/,
                                         std::uint32_t v_TempoInicioTransf,
                                         std::uint32_t& v_TempoReset, int v_IndTh,
                                         const TNotifyStatusFtp& FOnStatus,
                                         const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                         std::string& v_MsgsLogFtp, bool v_ErroFtp,
                                         const std::string& v_ArquivoTransferindo) {
    // Handed back to the caller and also used as the end of the elapsed time. A start of
    // 4294967000 and a present tick of 704 give 1000 ms, although the counter wrapped in between.
    v_TempoReset = platform::tick32();
    ProgressOperation operacao = ProgressOperation::other;
    if (AOperType == transports::otList) {
        operacao = ProgressOperation::list;
    } else if (AOperType == transports::otGet) {
        operacao = ProgressOperation::get;
    } else if (AOperType == transports::otPut) {
        operacao = ProgressOperation::put;
    }
    // Unsigned subtraction keeps the elapsed time right across the 32-bit wrap of the tick.
    const std::int64_t decorrido = static_cast<std::uint32_t>(v_TempoReset - v_TempoInicioTransf);
    const std::string linha =
        progress_line(operacao, ATotal, ATransfered, decorrido, v_ArquivoTransferindo);
    // Progress and log-only are both true, so the line reaches only the callback. The error flag
    // has no effect on this path.
    p_LogFtpOnStatus(v_IndTh, FOnStatus, false, true, v_CfgTarefaEspecifica, linha, true,
                     v_MsgsLogFtp, v_ErroFtp);
}

void TAgenteTratador::p_LimpaStatusProgresso(int v_IndTh, const TNotifyStatusFtp& FOnStatus,
                                             const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                             std::string& v_msgsLogFtp) {
    // An empty text takes the same progress path, so it replaces the last progress line for the
    // listener and leaves no trace in the logs.
    p_LogFtpOnStatus(v_IndTh, FOnStatus, false, true, v_CfgTarefaEspecifica, "", true, v_msgsLogFtp,
                     false);
}

void TAgenteTratador::p_GravaVerCapFtp(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                       const std::string& v_Operacao) {
    // The same lock guards the tick writes in p_SinalizaAtividade, so the two do not run at the
    // same time.
    std::lock_guard lock(config_.v_CS());
    write_ftp_register(setup_.activity.data_folder + "VerCapFtp.ini", v_CfgTarefaEspecifica,
                       v_Operacao);
}

// An exception is logged and becomes false, so callers have a single failure result to test.
bool TAgenteTratador::f_AcrescentaArquivo(const std::string& v_Novo, const std::string& v_Destino) {
    try {
        return append_text_file(v_Novo, v_Destino);
    } catch (const std::exception& error) {
        p_LogErros(std::string("f_AcrescentaArquivo: ") + error.what());
        return false;
    }
}

void TAgenteTratador::p_GravaLogParaEmailSeNecessario(int v_IndTh, const std::string& mensagem,
                                                      const std::string& v_IdTarefa) {
    if (!collects_mail_errors(*v_CfgMonGenerico(), v_IndTh)) {
        return;
    }
    const MailFolders folders = mail_folders(setup_.activity.data_folder);
    // The kind and the task go into the choice of staging file, so p_TransfereArqLogParaPastaSaida
    // can later pick out the files of one session or task.
    agent::p_Log(staging_file(folders, now(), v_IndTh, v_IdTarefa), mensagem, kLogSoArquivo);
}

void TAgenteTratador::p_TransfereArqLogParaPastaSaida(int v_IndTh, const std::string& v_IdTarefa) {
    const auto cfg = v_CfgMonGenerico();
    const MailFolders folders = mail_folders(setup_.activity.data_folder);
    const std::vector<std::string> names =
        files_to_move(folders.staging, cfg->v_PeriodMailErros, v_IndTh, v_IdTarefa, now());
    const int moved =
        move_to_outbox(folders, names, [this](const std::string& line) { p_LogErros(line); });
    // With nothing moved there is no new error to report, so no mail is prepared.
    if (moved == 0) {
        return;
    }
    if (cfg->v_TarefasParaleloEmail) {
        // The sending runs on its own thread, so the caller does not wait for the mail; in the
        // other branch it does.
        mail_threads_.start(std::make_unique<TThreadEnviaEmail>(
            cfg->v_SincronizarThreads, [this] { p_PreparaEnviaEmailLogErros(); }));
    } else {
        p_PreparaEnviaEmailLogErros();
    }
}

void TAgenteTratador::p_TransLogErrosDiario() {
    try {
        const auto cfg = v_CfgMonGenerico();
        if (cfg->v_EnvMailErros && cfg->v_PeriodMailErros == kMailDiario) {
            // The -1 and the empty task name stand for no particular session or task, since the
            // daily transfer is not tied to one.
            p_TransfereArqLogParaPastaSaida(-1, "");
        }
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           std::string("Excecao em TAgenteTratador.tmTransLogErrosDiarioTimer:") +
                               error.what(),
                           kApplicationTitle);
    }
}

namespace {

// A limit in MB from the general file as bytes: 0 or less is none, and a figure past what bytes
// can count is as good as none.
std::int64_t megabytes(std::int64_t mb) {
    constexpr std::int64_t kMb = 1024 * 1024;
    return std::clamp<std::int64_t>(mb, 0, std::numeric_limits<std::int64_t>::max() / kMb) * kMb;
}

} // namespace

void TAgenteTratador::p_Manutencao() {
    try {
        const auto cfg = v_CfgMonGenerico();
        const history::HistoryLimits limites{.max_age_days = cfg->v_HistoricoDiasMaximo,
                                             .max_bytes =
                                                 megabytes(cfg->v_HistoricoTamanhoMaximoMB)};
        if (const auto falha = historico_.p_Poda(limites)) {
            p_LogErros(*falha);
        }
        p_PodaLogs(*cfg);
    } catch (const std::exception& error) {
        p_LogEventoWindows(kServiceName, 999,
                           std::string("Excecao em TAgenteTratador.p_Manutencao:") + error.what(),
                           kApplicationTitle);
    }
}

void TAgenteTratador::p_PodaLogs(const t_CfgMonGenerico& cfg) {
    std::vector<std::string> logs = {cfg.v_ArqLogErros, partial_error_log(cfg.v_ArqLogErros),
                                     cfg.v_CfgFtp.v_ArqLogFtp,
                                     audit_log_file(setup_.activity.data_folder)};
    logs.insert(logs.end(), cfg.v_ArqRelat.begin(), cfg.v_ArqRelat.end());
    // A task with an FTP connection of its own traces into its own file.
    for (const std::string& tarefa : f_NomesDasTarefas(config_.f_LerNomesTarefas())) {
        t_CfgTarefaEspecifica rec;
        if (config_.p_CarregaConfiguracaoEspecifica(tarefa, rec).empty() &&
            rec.v_QualConfigFtp != 0) {
            logs.push_back(rec.v_CfgFtp.v_ArqLogFtp);
        }
    }
    const DateTimeParts hoje = decode_date_time(now());
    const PodaLogs poda = p_PodaLogsAfastados(
        logs,
        {.max_age_days = cfg.v_LogsAfastadosDiasMaximo,
         .max_bytes = megabytes(cfg.v_LogsAfastadosTamanhoMaximoMB)},
        {hoje.year, hoje.month, hoje.day}, std::filesystem::file_time_type::clock::now());
    // A removal is no error, but the error log is where an operator looks for what the agent
    // did to the logs.
    if (!poda.removidos.empty() && cfg.v_GeraLogErros && !cfg.v_ArqLogErros.empty()) {
        p_Log(cfg.v_ArqLogErros,
              "Logs afastados removidos pela retenção: " + std::to_string(poda.removidos.size()) +
                  " arquivo(s), " + std::to_string(poda.bytes_removidos) +
                  " bytes, o mais antigo " + poda.removidos.front(),
              cfg.v_FormaGeracaoLog);
    }
    if (!poda.falhas.empty()) {
        p_LogErros("Logs afastados não removidos: " + std::to_string(poda.falhas.size()) +
                   " arquivo(s), o primeiro " + poda.falhas.front());
    }
}

void TAgenteTratador::p_PreparaEnviaEmailLogErros() {
    // Two mails at once would carry the same files and race to delete them.
    std::lock_guard lock(mail_mutex_);
    // The configuration is read once the lock is held, so a mail that had to wait its turn uses
    // the settings in force when it is sent.
    send_error_mail(*v_CfgMonGenerico(), mail_folders(setup_.activity.data_folder).outbox,
                    f_PastaTemp(), [this](const std::string& line) { p_LogErros(line); });
}

} // namespace qorvex::agent
