#pragma once

// TAgenteTratador: the one controller of the agent process. It holds the configuration in memory,
// creates the session threads of the eight kinds, decides and carries out the stop, and signals
// that the agent is alive. Everything of the agent reaches it through AgenteTratador().

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/core/agent_command_line.h"
#include "agent/core/config/agent_config.h"
#include "agent/core/event_loop.h"
#include "agent/core/folder_wake.h"
#include "agent/core/logging/agent_metrics.h"
#include "agent/core/logging/audit_log.h"
#include "agent/core/logging/ftp_status.h"
#include "agent/core/logging/mail_thread.h"
#include "agent/core/logging/transfer_history.h"
#include "agent/core/quorvanel_logon.h"
#include "agent/core/service_status.h"
#include "agent/core/service_wake.h"
#include "agent/core/session_thread.h"
#include "quorvanel/audit_text.h"
#include "shared/activity_settings.h"
#include "shared/datetime.h"
#include "shared/status_paths.h"
#include "transports/ftp/ftp_types.h"

namespace qorvex::agent {

// What the controller is created from: the start-up module's settings, the program's arguments,
// the general file (empty: data folder + program name + ".INI") and the program's own name.
struct ControllerSetup {
    ActivitySettings activity;
    std::vector<std::string> arguments;
    std::string v_CustomArqCfg;
    std::string program_base_name = "qorvex";
    // Where error and audit lines are copied in the journal's protocol (empty: nowhere).
    std::string journal_socket = agent::journal_socket();
};

// Makes the thread of one activation of a kind; the controller starts it.
using SessionThreadFactory = std::function<std::unique_ptr<SessionThread>(
    int v_IndTh, std::atomic<bool>& alive, EventLoop& main_loop,
    SessionThread::TerminationHandler on_terminate)>;

class TAgenteTratador {
public:
    TAgenteTratador(ControllerSetup setup, EventLoop& main_loop);
    ~TAgenteTratador();
    TAgenteTratador(const TAgenteTratador&) = delete;
    TAgenteTratador& operator=(const TAgenteTratador&) = delete;

    // False when the data folder could not be created: the process must end (startup_error()
    // says why; the system log has it too).
    bool created() const { return startup_error_.empty(); }
    const std::string& startup_error() const { return startup_error_; }

    const std::string& NomeCfg() const { return config_.NomeCfg(); }
    const std::string& PastaCfgTarefas() const { return config_.PastaCfgTarefas(); }
    AgentConfig& config() { return config_; }
    std::shared_ptr<const t_CfgMonGenerico> v_CfgMonGenerico() const {
        return config_.v_CfgMonGenerico();
    }
    const TPathTray& path_tray() const { return path_tray_; }
    const ActivitySettings& activity() const { return setup_.activity; }
    EventLoop& main_loop() { return main_loop_; }

    // The run-control file the controller reads and writes; the main program settles it after
    // construction.
    const std::string& run_control_file() const { return run_control_file_; }
    void set_run_control_file(std::string file) { run_control_file_ = std::move(file); }

    // Session switches of the command line.
    const PerKind<bool>& v_CarregaSessao() const { return switches_.v_CarregaSessao; }
    bool v_FuncaoParcial() const { return switches_.v_FuncaoParcial; }
    bool v_MultiplasInstancias() const { return switches_.v_MultiplasInstancias; }
    const std::string& v_NomeCfgLumic() const { return v_NomeCfgLumic_; }

    // Thread management. p_CriaThread makes kind k's activation thread when none of that kind is
    // alive, the kind is loaded and the configuration enables it.
    void p_CriaThread(int v_IndTh) { p_CriaThread(v_IndTh, false); }
    // A complete file in one of the kind's folders: its activation starts now, past its interval
    // but within its windows; while one of the kind runs, one more follows when it ends.
    void p_DespertaTipo(int v_IndTh);
    // Watches the sending kinds' folders of the tasks as configured now (or none, with
    // "DespertarComArquivos" off); called at start and at each reload of the configuration.
    void p_AtualizaVigilancia();
    void p_CriaThreadEntradas() { p_CriaThread(0); }
    void p_CriaThreadUploads() { p_CriaThread(1); }
    void p_CriaThreadUploadsBD() { p_CriaThread(2); }
    void p_CriaThreadComandos() { p_CriaThread(3); }
    void p_CriaThreadEntradasAvulsas() { p_CriaThread(4); }
    void p_CriaThreadUploadsAvulsos() { p_CriaThread(5); }
    void p_CriaThreadDownloadsFtp() { p_CriaThread(6); }
    void p_CriaThreadUploadsFtp() { p_CriaThread(7); }
    void set_session_thread_factory(SessionThreadFactory factory);
    // Asks every live session thread to end and pumps the main loop until all have ended.
    void p_EsperaFinalizacaoThreads();
    // Tells every running session thread to end, without waiting.
    void p_SinalizaFimThreads();
    bool thread_alive(int v_IndTh) const { return ThSessaoAtiva[index(v_IndTh)].load(); }
    std::array<std::unique_ptr<SessionThread>, kSessionKinds> ThAtivar;
    std::array<std::atomic<bool>, kSessionKinds> ThSessaoAtiva{};

    // Stop: signals v_EventoFinal, marks the application as terminating, sets
    // v_FinalizarAplicacao and waits for the session threads. Inside a synchronised session body
    // it only tells them to end: the loop that ends on the final event waits for them.
    void p_TerminaAplicacao();
    // Stops when the run-control file asks for it (application mode, every 5 s).
    void p_TestaFinalizar();
    std::atomic<bool> v_FinalizarAplicacao{false};
    // v_EventoFinal: auto-reset, signalled once on stop; taking it resets it.
    void signal_final_event();
    bool take_final_event();

    // Activity signal: the tick in the general file, the monitoring file and (collection on) the
    // run-control file; reloads the general configuration first.
    void p_SinalizaAtividade();
    // The signal after a session's status update. The kinds' timers fire together, so updates
    // come in bursts; one signal less than kSinalRecenteMs old already says what another would
    // (the monitoring window looks every 2 s and counts the agent alive for 15 s), and the burst
    // writes it once.
    void p_SinalizaAtividadeDaSessao();
    // The main loop's word to the service manager: its watchdog ping and what the agent is doing.
    // Only the main loop sends it, so a main loop that hangs stops the pings however busy the
    // session threads are.
    void p_SinalizaGerenciadorServicos();
    const ServiceStatus& service_status() const { return service_status_; }
    static constexpr std::uint32_t kSinalRecenteMs = 1000;
    std::uint32_t v_TempoUltimaAtividade() const { return v_TempoUltimaAtividade_.load(); }
    // The figures of the metrics file; the sessions count into them from any thread.
    AgentMetrics& metrics() { return metrics_; }
    // Writes the metrics file when figures changed, at most every few seconds unless forced.
    void p_GravaMetricas(bool forced);

    // Logging (see logging/log_writer.h). None of these ever fails its caller.
    void p_Log(const std::string& arquivo, const std::string& mensagem);
    void p_Log(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog);
    // An error line; under the service manager also a journal entry of priority "err" with the
    // fields given (TASK, KIND ...).
    void p_LogErros(const std::string& mensagem, const quorvanel::AuditFields& campos = {});
    // A line of the audit log (logging/audit_log.h) in the data folder; false when the log kept
    // is set to be written and took it nowhere.
    bool f_LogAuditoria(const quorvanel::AuditFields& campos);
    // An event line of a kind's event log; progress lines are never logged.
    void p_LogEventos(const std::string& v_ArqRelat, const std::string& mensagem,
                      bool v_StProgresso);
    // An outcome line of a kind's event log, on the disk before it returns; false when the event
    // log is kept and took it nowhere.
    bool f_LogEventoDuravel(const std::string& v_ArqRelat, const std::string& mensagem);
    // An FTP trace line "[task] message"; an error line is also collected for the mail.
    void p_LogFtp(int v_IndTh, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                  const std::string& mensagem, bool v_ErroFtp);
    // A status line of an FTP run: added to the run's messages (unless v_SoLog), traced (unless
    // v_Progresso) and passed to the session's status callback.
    void p_LogFtpOnStatus(int v_IndTh, const TNotifyStatusFtp& FOnStatus, bool v_LogaEvento,
                          bool v_Progresso, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                          const std::string& v_Msg, bool v_SoLog, std::string& v_MsgsLogFtp,
                          bool v_ErroFtp);
    // A progress line of an FTP transfer, for the status callback only. Ticks are the 32-bit
    // system tick (platform::tick32); v_TempoReset is stamped with the current one.
    void p_FormataProgresso(transports::TOperType AOperType, std::int64_t ATotal,
                            std::int64_t ATransfered, const std::string& AMessage,
                            std::uint32_t v_TempoInicioTransf, std::uint32_t& v_TempoReset,
                            int v_IndTh, const TNotifyStatusFtp& FOnStatus,
                            const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                            std::string& v_MsgsLogFtp, bool v_ErroFtp,
                            const std::string& v_ArquivoTransferindo);
    // Clears the progress line the panels show.
    void p_LimpaStatusProgresso(int v_IndTh, const TNotifyStatusFtp& FOnStatus,
                                const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                std::string& v_msgsLogFtp);
    // Records the task's FTP server and the operation ("Upload" or "Download") in
    // data folder + "VerCapFtp.ini".
    void p_GravaVerCapFtp(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                          const std::string& v_Operacao);
    // Appends the lines of the text file v_Novo to v_Destino (see logging/append_file.h).
    bool f_AcrescentaArquivo(const std::string& v_Novo, const std::string& v_Destino);

    // Error mail (see logging/mail_staging.h): collecting a line for the administrator, moving
    // collected files to the outbox (v_IndTh -1 for no kind) and mailing them, and the hourly
    // transfer of earlier days' files. One mail is prepared and sent at a time.
    void p_GravaLogParaEmailSeNecessario(int v_IndTh, const std::string& mensagem,
                                         const std::string& v_IdTarefa);
    void p_TransfereArqLogParaPastaSaida(int v_IndTh, const std::string& v_IdTarefa);
    void p_TransLogErrosDiario();
    // The hourly upkeep: the transfer history and the logs set aside kept within their limits.
    void p_Manutencao();
    // The logs set aside kept within the general file's limits (logging/log_retention.h).
    void p_PodaLogs(const t_CfgMonGenerico& cfg);
    void p_PreparaEnviaEmailLogErros();
    // Mail threads still running (TThreadEnviaEmail).
    int mail_threads_running() const { return mail_threads_.running(); }

    // Opening a network-service session (see quorvanel_logon.h), under v_CsAX.
    template <typename Control>
    int f_AbriuSessaoQuorvanel(Control& api, const QuorvanelLogon& logon);
    template <typename Control>
    int f_AbriuSessaoQuorvanel(Control& api, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);
    // The logon a task uses: its own, or the general configuration's.
    QuorvanelLogon f_LogonDaTarefa(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) const;
    // How long a listing of the network-download kind may wait at the service now (ms), for its
    // wakes: 0 while the kind may not wait (switched off, outside its window, wakes off, the
    // agent stopping). Any thread.
    std::int64_t f_EsperaRecepcao() const;
    int v_UltimoResultAbreSessao() const { return last_logon_.v_UltimoResultAbreSessao; }

    // Serialises logons to the network service and FTP connects process-wide.
    std::mutex v_CsAX;

    // Last completed activation of each kind; kinds 0 to 5 start at the creation time, so they
    // first wait a full interval, the FTP kinds at zero, so they are due at once.
    TDateTime v_UltimaAtivacaoEntradas = 0;
    TDateTime v_UltimaAtivacaoUploadsEspecificos = 0;
    TDateTime v_UltimaAtivacaoUploadsGenericos = 0;
    TDateTime v_UltimaAtivacaoComandos = 0;
    TDateTime v_UltimaAtivacaoEntradasAvulsas = 0;
    TDateTime v_UltimaAtivacaoUploadsAvulsos = 0;
    TDateTime v_UltimaAtivacaoDownloadsFtp = 0;
    TDateTime v_UltimaAtivacaoUploadsFtp = 0;
    TDateTime& v_UltimaAtivacao(int v_IndTh);

    // Nominal intervals of the stop check, the activity signal and the daily log transfer (ms).
    int v_IntervalFinaliza = 0;
    int v_IntervalMonitorSysTray = 0;
    int v_IntervalTransLogErrosDiario = 0;

private:
    void p_CriaThread(int v_IndTh, bool despertado);
    void p_FimDaAtivacao(std::size_t k);
    // Wakes that came while the kind's activation ran; only the controller's loop touches it.
    std::array<bool, kSessionKinds> v_DespertarPendente{};
    // Writes "Ativo=Não" into a switched-off kind's status file, once until it runs again.
    void p_MarcaSessaoDesligada(std::size_t k);
    // Kinds whose status file already says so; only the controller's loop touches it.
    std::array<bool, kSessionKinds> v_SessaoMarcadaDesligada{};
    static std::size_t index(int v_IndTh) { return static_cast<std::size_t>(v_IndTh); }
    bool create_data_folder();
    // Says so in the error log when others may write the data folder: every file the agent
    // trusts lives there.
    void warn_of_open_data_folder();
    // False, after an error line when the reason is new, while another user could change the
    // run-control file or its folder.
    bool run_control_trusted();
    void reset_status_keys();

    ControllerSetup setup_;
    EventLoop& main_loop_;
    AgentConfig config_;
    TPathTray path_tray_;
    SessionSwitches switches_;
    std::string run_control_file_;
    std::string run_control_refusal_; // why the run-control file is not used; empty when it is
    ServiceStatus service_status_;
    std::string v_NomeCfgLumic_;
    std::string startup_error_;
    SessionThreadFactory factory_;
    std::atomic<bool> final_event_{false};
    std::atomic<std::uint32_t> v_TempoUltimaAtividade_{0};
    AgentMetrics metrics_;
    THistoricoTransferencias historico_;
    LastQuorvanelLogon last_logon_;
    std::unique_ptr<TDespertadorPastas> despertador_;
    // Kept with the folder wakes: listings waiting at the service for the receiving kind.
    std::unique_ptr<TDespertadorServico> despertador_servico_;
    // Tasks posted to the main loop see through it whether the controller still stands.
    std::shared_ptr<int> vida_ = std::make_shared<int>(0);
    std::mutex mail_mutex_;
    // Last, so it is destroyed first: it waits for the mail threads while the rest still stands.
    MailThreads mail_threads_{main_loop_};
};

// The process's controller, or nullptr before the program created it.
TAgenteTratador* AgenteTratador();
void set_AgenteTratador(TAgenteTratador* controller);

template <typename Control>
int TAgenteTratador::f_AbriuSessaoQuorvanel(Control& api, const QuorvanelLogon& logon) {
    std::lock_guard lock(v_CsAX);
    return open_quorvanel_session(
        api, logon, last_logon_, setup_.program_base_name,
        [this](const std::string& line) { p_LogErros(line); },
        "Excecao em TTratSessao.f_AbriuSessaoQuorvanel-1: ");
}

template <typename Control>
int TAgenteTratador::f_AbriuSessaoQuorvanel(Control& api,
                                            const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) {
    try {
        return f_AbriuSessaoQuorvanel(api, f_LogonDaTarefa(v_CfgTarefaEspecifica));
    } catch (const std::exception& error) {
        p_LogErros(std::string("Excecao em TTratSessao.f_AbriuSessaoQuorvanel-2: ") + error.what());
        return kResultadoExcecaoLogon;
    }
}

} // namespace qorvex::agent
