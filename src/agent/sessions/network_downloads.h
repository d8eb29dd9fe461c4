#pragma once

// Network downloads (session kind 0): for every task with network reception switched on, the
// files that wait for it on the network service are listed with the task's filters and received
// (the control deciphers and checks them) into the task's input folder, with the task's
// additional processing around them; or, in removal mode, removed from the service unreceived.
// After a cycle that received files, a task linked to its FTP server passes them on.

#include <chrono>
#include <cstdint>
#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/qrv_result.h"
#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/download_filters.h"
#include "agent/sessions/reception_record.h"
#include "quorvanel/quorvanel_api.h"

namespace qorvex::agent {

class TTratDownloads : public TTratSessao {
public:
    explicit TTratDownloads(TAgenteTratador& controller);

    // The task loop of the framework.
    void p_TrataSessao() override;
    // The per-task operation below.
    bool f_TrataTarefa(const std::string& v_IdTarefa, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       TQuorvanelResultList& v_ListaResultados) override;

    // When the task's reception is due: its input folder, the before-all processing, the listing
    // cycle and the schedule stamp. True when the reception ran.
    bool p_TrataRegrasParticularesSistemaEspecifico(const std::string& v_IdTarefa,
                                                    const t_CfgTarefaEspecifica& v_CfgTarefa,
                                                    TQuorvanelResultList& v_ListaResultados);
    // Lists the waiting files and receives (or removes) each in a free result slot; adds to
    // v_Contador the files a linked FTP upload run passed on.
    void p_ObtemArquivosDisponiveisNoServidorQuorvanel(const std::string& v_IdTarefa,
                                                       int& v_Contador,
                                                       TQuorvanelResultList& v_ListaResultados,
                                                       const t_CfgTarefaEspecifica& v_CfgTarefa);
    // Receives the slot's file; the control's result code, also left in the slot.
    virtual int f_ObtemDecifraColocaNaFila(TQrvResult& v_QrvResult, const std::string& v_IdTarefa,
                                           const t_CfgTarefaEspecifica& v_CfgTarefa);
    // Removes the slot's file from the service; the result code, also left in the slot.
    int f_ExcluiArquivo(TQrvResult& v_QrvResult, const std::string& v_IdTarefa,
                        const t_CfgTarefaEspecifica& v_CfgTarefa);

private:
    struct t_Ciclo;
    // Marks isn received, a second time from a fresh logon after a code of the retry set; the
    // code.
    int f_MarcaRecebido(quorvanel::TCustomQuorvanelApi& v_QorvApiX, std::int64_t isn,
                        const t_CfgTarefaEspecifica& v_CfgTarefa);
    // A file just received whole: recorded, then marked; a failure of either is an error line.
    // The mark's code.
    int p_RegistraEMarca(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                         const TRegistroRecepcoes& v_Registro, const TQrvResult& v_QrvResult,
                         const std::string& v_IdTarefa, const std::string& v_Caminho,
                         const t_CfgTarefaEspecifica& v_CfgTarefa);
    // The audit line of a reception, mark or removal (the control's fields when it showed the
    // file, else the listed ISN).
    void p_AuditaRecepcao(const std::string& v_IdTarefa, const TQrvResult& v_QrvResult,
                          const quorvanel::TQuorvanelAPIX* v_QorvApiX, const std::string& v_Op,
                          const std::string& v_Arquivo, int codigo, const std::string& v_Apos,
                          std::chrono::steady_clock::time_point v_Inicio);
    // Lists the next file into the free slot and puts it to work (steps 3 to 9 of a turn).
    void p_ConsultaProximo(t_Ciclo& c, quorvanel::TCustomQuorvanelApi& api,
                           const t_FiltrosConsulta& v_Filtros, TQrvResult& slot);
    // Reports and frees the slots whose work has ended, in slot order; true when there was one.
    bool f_RecolheConcluidos(t_Ciclo& c);
    bool f_Silencioso() const;
    void p_Info(const std::string& v_IdTarefa, const std::string& mensagem);
    void p_Erro(const std::string& v_IdTarefa, const std::string& mensagem);
    std::string f_PastaEntrada(const std::string& v_IdTarefa,
                               const t_CfgTarefaEspecifica& v_CfgTarefa) const;
};

// Receives one file in a thread of its own, with a private copy of the task.
class TThreadObtemDecifraColocaNaFila : public TThreadCadaArquivo {
public:
    TThreadObtemDecifraColocaNaFila(TTratSessao& sessao, TQrvResult& resultado,
                                    std::string v_IdTarefa,
                                    const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

    std::string v_IdTarefa;
    t_CfgTarefaEspecifica v_CfgTarefaEspecifica;

protected:
    void Execute() override;
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoEntradas.
class TThreadAtivarEntradas : public TThreadSessaoDe<TTratDownloads> {
public:
    using TThreadSessaoDe<TTratDownloads>::TThreadSessaoDe;
    TTratSessao* TratDownloads() const { return TratSessao(); }
};

} // namespace qorvex::agent
