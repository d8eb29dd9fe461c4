#pragma once

// TTratSessao: the session object of one activation of a session kind. Each kind derives from it,
// names itself (v_IdStr) and supplies its work (p_TrataSessao, and f_TrataTarefa for the kinds
// that work task by task); the base decides when the kind runs, runs one activation, walks the
// tasks (in parallel task threads when the configuration allows), writes the event lines and the
// status files the panels read, and creates and frees the network-service controls.
//
// Threads: the object is created, run and freed by its activation thread (or, with
// "SincronizarThreads", on the main thread for it). Task threads and per-file threads call
// p_LinhaEvento, the control operations and the counters while it runs; the locks below guard
// what they share. Lock order: v_CS_tmAtualizaLumic before v_CsLogLst or v_CSSessao, and those two
// never together.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "agent/core/config/general_types.h"
#include "agent/core/config/task_types.h"
#include "agent/core/event_line.h"
#include "agent/core/logging/ftp_status.h"
#include "agent/core/processing/situacao_macros.h"
#include "agent/core/qrv_result.h"
#include "agent/core/session/activation_window.h"
#include "agent/core/session/my_timer.h"
#include "agent/core/session/periodicity.h"
#include "quorvanel/audit_text.h"
#include "quorvanel/quorvanel_api.h"
#include "shared/datetime.h"

namespace qorvex::agent {

class TAgenteTratador;
class TThreadTratSessao;
class TThreadCadaArquivo;

// The kind's entries of the general configuration that decide when it runs.
struct DadosAtivacao {
    bool Ativar = false;
    t_JanelasAtivacao Janelas{};
    std::int64_t TempoDorme = 0; // ms
};

DadosAtivacao f_DadosAtivacaoDaConfiguracao(const t_CfgMonGenerico& cfg, int v_IndTh);

class TTratSessao {
public:
    // v_NomeArqLst and v_Caption come from the kind's row of the status files; a kind that
    // publishes elsewhere changes them in its own constructor.
    TTratSessao(TAgenteTratador& controller, int v_IndTh, std::string v_IdStr);
    virtual ~TTratSessao();
    TTratSessao(const TTratSessao&) = delete;
    TTratSessao& operator=(const TTratSessao&) = delete;

    // ---- Overridable operations, in this order.
    // One activation: prepares the status files, runs p_TrataSessao, records the activation and
    // publishes every line it wrote.
    virtual void p_AtivarTratador();
    // The kind's "enabled" entry of the general configuration.
    virtual bool Ativar() const;
    // The kind's work for one activation.
    virtual void p_TrataSessao() = 0;
    // Status lines of the FTP component: characters below 32 removed, then an event line.
    virtual void p_OnStatusFtp(const void* Sender, bool v_Erro, const std::string& v_LinhaStatus,
                               const std::string& v_IdTarefa, bool v_StProgresso, bool v_Temp);
    // One event line to the status list, the kind's event log and, for errors, the error log and
    // the error mail. Never fails its caller.
    virtual void p_LinhaEvento(bool v_Erro, const std::string& v_Mensagem,
                               const std::string& v_Sistema, bool v_StProgresso, bool v_Temp);
    // The outcome line of a file (sent, received), as p_LinhaEvento writes an information line,
    // with the kind's event log on the disk before it returns, so a file is moved only after its
    // line. False when the event log is kept and took it nowhere (a full or failing device): the
    // line is then in the system log, or on standard error where none listens.
    bool f_LinhaResultado(const std::string& v_Mensagem, const std::string& v_Sistema);
    // f_LinhaResultado for a line that must precede a file's move (v_Linha names it, "Envio OK"):
    // when no log took it, one entry in the system log (or on standard error) says that v_Arquivo
    // stays, v_Onde ("na pasta"), for a later activation to move with its line. True when the
    // caller may go on and move the file.
    bool f_LinhaAntesDeMover(const std::string& v_Mensagem, const std::string& v_Sistema,
                             const std::string& v_Linha, const std::string& v_Arquivo,
                             const std::string& v_Onde = "na pasta");
    // The audit line of a file (logging/audit_log.h), written beside its outcome line: "task"
    // and "kind" first, then the fields given. False when the audit log took it nowhere.
    bool f_LinhaAuditoria(const std::string& v_IdTarefa, const quorvanel::AuditFields& campos);
    // For the kinds that have no result slots to count from (FTP downloads, generic uploads):
    // an upload's or download's audit line counted as p_ContaResultado counts a file.
    void p_ContaPelaAuditoria(const std::string& v_IdTarefa, const quorvanel::AuditFields& campos);
    // One file's outcome, as the session collects it from its slot, into the metrics file's
    // figures: code 0 counts the file and its bytes for the task, another code an error.
    void p_ContaResultado(const std::string& v_IdTarefa, int codigo, std::int64_t bytes);
    // The work for one task; true when something was done.
    virtual bool f_TrataTarefa(const std::string& v_IdTarefa,
                               t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                               TQuorvanelResultList& v_ListaResultados);
    // One loose download or upload handled in the calling thread, and the same handed to a
    // per-file thread (nullptr: this kind has none).
    virtual int f_RecebeArquivoAvulso(TQrvResult& v_QrvResult);
    virtual int f_IncluiArquivoAvulso(TQrvResult& v_QrvResult);
    virtual TThreadCadaArquivo* f_CriaThreadRecebeArquivoAvulso(TQrvResult& v_QrvResult);
    virtual TThreadCadaArquivo* f_CriaThreadIncluiArquivoAvulso(TQrvResult& v_QrvResult);
    // The loose-request worker of the loose kinds: takes the waiting requests into work with the
    // result slots; true when at least one was taken. The base has no requests.
    virtual bool f_ProcessaSolicitacoesAvulsas(TQuorvanelResultList& v_ListaResultados);

    // ---- When the kind runs.
    // Reloads the general configuration and checks the kind, running it when due.
    void p_ExecutaSessao();
    // Computes the next activation, writes the status text and, with executar and the wait down
    // to nothing, runs one activation.
    void p_VerificaAtivacao(bool executar);
    // The remaining time (also kept in v_TempoRestante) and whether the hour's window is active.
    ProximaAtivacao p_CalculaTempoProximaAtivacao();
    // The next check finds the kind due.
    void p_ResetaUltimaAtivacao();
    bool f_PeriodicidadePermite(const std::string& v_IdTarefa, const UltimaExecucaoOperacao& onde,
                                const t_Periodicidade& v_Periodicidade, bool v_Habilitada);

    // ---- The work of the task kinds and the loose kinds.
    // The tasks in list order; in parallel mode each lane (f_FilaDaTarefa) in a task thread of
    // its own, its tasks one after the other, at most the kind's v_TarefasParalelo lanes at once.
    void p_TrataTarefas();
    // The lane of a task: tasks of one lane run in list order, never side by side. Empty, as in
    // the base: a lane of its own.
    virtual std::string f_FilaDaTarefa(const std::string& v_IdTarefa);
    void p_TrataTarefaEspecifica(const std::string& v_IdTarefa);
    // The tasks of one lane in order, each counted in v_TarefasEmProcesso while it runs.
    void p_TrataFila(const std::vector<std::string>& v_Tarefas);
    void p_TrataSessaoAvulsaTRX();

    // ---- Network-service controls, one per unit of work, kept logged on between the task's
    // files of this activation.
    // A control the task gave back with its session still open, or a new one with the program's
    // name and version; nullptr when none can be made (logged, counted; too many failures in a
    // row end the process).
    std::unique_ptr<quorvanel::TCustomQuorvanelApi>
    f_InstanciaQorvApiX(const std::string& v_IdTarefa);
    // Gives the control back for the task's next file while its session is open (a few are
    // kept); otherwise closes its session and frees it. The reference is empty afterwards.
    void p_LiberaQorvApiX(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& v_QorvApiX);
    // Logs off and frees the controls kept for the task, once its files are done.
    void p_LiberaControlesGuardados(const std::string& v_IdTarefa);

    // ---- The panels' files.
    void p_InicializaTratador();
    void p_SinalizaParaMonitorLumicGen(bool v_Ativo);
    // Publishes the lines written so far as the next numbered piece.
    void p_GravaListaTty();
    void p_SetTextStatus(const std::string& text);
    std::string TextStatus() const;
    // The control's progress report to the transfer-progress file.
    void p_OnProgressTransferencias(const std::string& v_Progresso);

    // ---- Around the transfers: one additional procedure of the task, its lines written here.
    bool f_ExecutarProcAdic(const t_CfgProcAdic& v_CfgProcAdic, T_SituacaoMacros v_SituacaoMacros,
                            const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica, bool v_AltMsgAntes);

    // p_LinhaEvento as the writer handed to the routines the session calls, and p_OnStatusFtp
    // as the status callback of its FTP runs.
    t_MetodoLinhaEvento f_MetodoLinhaEvento();
    TNotifyStatusFtp f_MetodoStatusFtp();
    // True once the agent is stopping or this activation's thread was told to end.
    bool f_Interromper() const;
    TAgenteTratador& controller() const { return controller_; }
    // The family of this activation's synchronised bodies (see p_Sincroniza): its thread, which
    // posted the session's own body, or the session itself when it runs without one.
    const void* f_FamiliaSincronizada() const;
    // Takes a started per-file thread; the session joins it once it has finished.
    void p_AdotaThreadArquivo(std::unique_ptr<TThreadCadaArquivo> thread);
    int OrdTty() const;
    int TarefasEmProcesso() const;

    // ---- Fields.
    std::atomic<std::uint16_t> v_Sinalizacao{0};
    std::string v_IdStr;
    std::uint32_t v_TickAtualizaLumic = 0; // under v_CS_tmAtualizaLumic
    std::unique_ptr<TMyTimer> tmAtualizaLumic;
    std::atomic<bool> v_Executando{false};
    std::string v_NomeArqLst;
    int v_IndTh;
    TDateTime v_TempoRestante = 0;
    std::atomic<int> v_QtdErrosExcecaoCriaQorvApiX{0};
    std::atomic<int> v_QtdErrosExcecaoLiberaQorvApiX{0};
    std::atomic<int> v_QtdErrosExcecaoCriaDnFtp{0};
    std::shared_mutex v_MR;
    mutable std::mutex v_CSSessao;             // v_TarefasEmProcesso, v_OrdTty
    mutable std::mutex v_CsForm;               // v_TextStatus
    std::recursive_mutex v_CS_tmAtualizaLumic; // the flush timer, v_TickAtualizaLumic
    std::mutex v_CsLogLst;                     // the list file and the pieces
    std::string v_NomeModulo;
    std::string v_VersaoModuloCliente;
    TThreadTratSessao* v_MyThreadTratSessao = nullptr;
    std::string v_Caption;

protected:
    // How a control is made and freed; a kind (or a test) may replace them.
    virtual std::unique_ptr<quorvanel::TCustomQuorvanelApi> f_CriaControle();
    virtual void p_DestroiControle(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& v_QorvApiX);

    // The publication period of the status list (ms); 5000 in the agent.
    std::uint32_t v_IntervaloPublicacao = 5000;

private:
    // p_LinhaEvento's work; the event log's copy flushed when v_Duravel, and whether it was
    // written.
    bool f_EscreveLinha(bool v_Erro, const std::string& v_Mensagem, const std::string& v_Sistema,
                        bool v_StProgresso, bool v_Temp, bool v_Duravel);

    void p_AlteraTarefasEmProcesso(int delta);
    void p_EsperaResultados(const TQuorvanelResultList& lista);
    void p_RecolheThreadsArquivo(bool todas);
    void p_PublicaPeca();
    std::unique_ptr<TQuorvanelResultList> f_CriaListaResultados() const;
    TDateTime f_UltimaAtivacao() const;
    void p_DefineUltimaAtivacao(TDateTime value);
    DadosAtivacao f_DadosAtivacao() const;
    std::uint32_t& intervalo_verificacao();

    TAgenteTratador& controller_;
    int v_OrdTty = 0;            // under v_CSSessao
    int v_TarefasEmProcesso = 0; // under v_CSSessao
    std::string v_TextStatus;    // under v_CsForm
    std::uint32_t intervalo_sem_thread_ = 1;
    // Closes the control's open session and frees it.
    void p_DescartaQorvApiX(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& v_QorvApiX);
    std::mutex controles_mutex_;
    std::multimap<std::string, std::unique_ptr<quorvanel::TCustomQuorvanelApi>>
        controles_guardados_; // under controles_mutex_, by task
    std::mutex file_threads_mutex_;
    std::vector<std::unique_ptr<TThreadCadaArquivo>> file_threads_;
};

} // namespace qorvex::agent
