#include "agent/sessions/network_downloads.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "agent/core/agent_controller.h"
#include "agent/core/processing/macro_items.h"
#include "agent/core/processing/task_folder.h"
#include "agent/core/session/periodicity.h"
#include "agent/core/session/thread_sync.h"
#include "agent/sessions/download_filters.h"
#include "agent/sessions/ftp_handover.h"
#include "agent/sessions/interrupted_receptions.h"
#include "agent/sessions/reception_record.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "quorvanel/names.h"
#include "quorvanel/result_codes.h"
#include "shared/app_terminating.h"
#include "shared/datetime_text.h"
#include "shared/error_table.h"
#include "shared/files.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

namespace rc = quorvanel::rc;

constexpr int kTipoDownloads = 0;
// The received file is gone by the time it is checked.
constexpr int kArquivoNaoEncontradoAposReceber = 160;
constexpr std::chrono::milliseconds kPausa{10};

std::string codigo_e_texto(int codigo) {
    return std::to_string(codigo) + " - " + f_TextoErro(codigo);
}

} // namespace

TTratDownloads::TTratDownloads(TAgenteTratador& controller)
    : TTratSessao(controller, kTipoDownloads, "downloads") {}

void TTratDownloads::p_TrataSessao() {
    p_TrataTarefas();
}

bool TTratDownloads::f_Silencioso() const {
    return controller().v_CfgMonGenerico()->v_SupMsgPrev;
}

void TTratDownloads::p_Info(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(false, mensagem, v_IdTarefa, false, false);
}

void TTratDownloads::p_Erro(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(true, mensagem, v_IdTarefa, false, false);
}

std::string TTratDownloads::f_PastaEntrada(const std::string& v_IdTarefa,
                                           const t_CfgTarefaEspecifica& v_CfgTarefa) const {
    return f_ComBarra(f_DirUsaNomeTarefa(v_CfgTarefa.v_DiretorioDecifrados,
                                         v_CfgTarefa.v_UsarSubpastaTarefaDn, v_IdTarefa));
}

bool TTratDownloads::f_TrataTarefa(const std::string& v_IdTarefa,
                                   t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                   TQuorvanelResultList& v_ListaResultados) {
    return p_TrataRegrasParticularesSistemaEspecifico(v_IdTarefa, v_CfgTarefaEspecifica,
                                                      v_ListaResultados);
}

// Runs one reception for the task when its period allows. The order matters: the folder exists and
// is cleared of leftovers before the task's first procedure runs, and that procedure may refuse
// the whole run. Errors inside the listing are logged there and do not come back, so they do not
// keep the run from being recorded as done.
bool TTratDownloads::p_TrataRegrasParticularesSistemaEspecifico(
    const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& v_CfgTarefa,
    TQuorvanelResultList& v_ListaResultados) {
    const std::string v_ArqTarefa = controller().config().task_file(v_IdTarefa);
    bool v_Executou = false;
    try {
        v_Executou =
            f_PeriodicidadePermite(v_IdTarefa, kUltimaExecucaoDownloads, v_CfgTarefa.v_PerRecQrv,
                                   v_CfgTarefa.v_ExecutarRxQuorvanel);
        if (v_Executou) {
            const std::string v_Pasta = f_PastaEntrada(v_IdTarefa, v_CfgTarefa);
            f_CriaPastas(v_Pasta);
            for (const std::string& v_Resto : f_RemoveRecepcoesInterrompidas(v_Pasta)) {
                p_Info(v_IdTarefa, "Removido temporário de recepção interrompida: " + v_Resto);
            }
            if (!f_ExecutarProcAdic(v_CfgTarefa.v_ProcAdicTxRxQuorvanel.v_Rx.v_Antes.v_PorGrupo,
                                    smAntesTodosRx, v_CfgTarefa, true)) {
                // Refused: this reception did not happen, so it stays due.
                return false;
            }
            int v_Contador = 0;
            p_ObtemArquivosDisponiveisNoServidorQuorvanel(v_IdTarefa, v_Contador, v_ListaResultados,
                                                          v_CfgTarefa);
        }
    } catch (const std::exception& error) {
        p_Erro(v_IdTarefa,
               std::string("Exceção TTratDownloads.p_TrataRegrasParticularesSistemaEspecifico: ") +
                   error.what());
    }
    // Recorded for a run that was due, even if it found no file or an exception cut it short; the
    // next one then waits for its period again.
    if (v_Executou) {
        p_GravaUltimaExecucao(v_ArqTarefa, kUltimaExecucaoDownloads);
    }
    return v_Executou;
}

// Where one listing cycle stands.
struct TTratDownloads::t_Ciclo {
    // References to the caller's objects: the cycle must not outlive the call that builds it.
    const std::string& v_IdTarefa;
    const t_CfgTarefaEspecifica& v_CfgTarefa;
    TQuorvanelResultList& v_ListaResultados;
    bool v_Excluir = false;
    bool v_Direto = false; // files received in this thread, not in per-file threads
    // Once set, no further file is asked for; the loop only waits for and collects what is in
    // work.
    bool v_Concluido = false;
    // Set by a collected slot with a communication code; it ends the cycle unless the settings
    // allow going on.
    bool v_ErroComm = false;
    // The code of the last query, not of a file. A plain end of data also differs from ok and ends
    // the listing.
    int v_UltimoCodigo = rc::ok;
    // Slots are counted in when reserved and out when collected; the loop may not end above zero.
    int v_EmTrabalho = 0;
    // Counted when a file is taken up, so failed receptions use up the quantity limit too.
    int v_TotalArquivos = 0;
    std::int64_t v_TotalBytes = 0;
    int v_Feitos = 0;
    int v_Erros = 0;
};

// Runs one listing cycle on a single server session. Each turn asks for at most one file, collects
// finished slots when there is a reason to, and then decides whether to stop asking and whether to
// leave. An error of one file is only counted; communication errors and failing queries can end
// the cycle.
void TTratDownloads::p_ObtemArquivosDisponiveisNoServidorQuorvanel(
    const std::string& v_IdTarefa, int& v_Contador, TQuorvanelResultList& v_ListaResultados,
    const t_CfgTarefaEspecifica& v_CfgTarefa) {
    auto v_QorvApiX = f_InstanciaQorvApiX(v_IdTarefa);
    if (!v_QorvApiX) {
        return;
    }
    const auto cfg = controller().v_CfgMonGenerico();
    t_Ciclo c{v_IdTarefa, v_CfgTarefa, v_ListaResultados};
    c.v_Excluir = v_CfgTarefa.v_AcaoSobreListaArqDisp == alExcluir;
    c.v_Direto = v_ListaResultados.Count() == 1 || cfg->v_SincronizarThreads;
    const bool v_Continuar = cfg->v_ContinuaCiclosAposErroComm;
    try {
        if (!f_Silencioso()) {
            p_Info(v_IdTarefa, ">>> Abrindo sessão Quorvanel <<<");
        }
        const int v_Logon = controller().f_AbriuSessaoQuorvanel(*v_QorvApiX, v_CfgTarefa);
        if (v_Logon != rc::ok) {
            p_Erro(v_IdTarefa, "!!! Erro sessao Quorvanel: " + f_TextoErro(v_Logon));
            p_LiberaQorvApiX(v_QorvApiX);
            return;
        }
        const t_FiltrosConsulta v_Filtros = f_PreparaFiltros(v_CfgTarefa, v_IdTarefa, now());
        v_QorvApiX->NaoOrdenarConsulta = v_Filtros.v_Cfg.v_FiltroOrdenar != 0;
        // Zero stands for a query not yet begun: p_ConsultaProximo writes the filter line while it
        // finds zero here.
        v_QorvApiX->IdConsulta = 0;
        const quorvanel::TCustomQuorvanelApi& api = *v_QorvApiX;
        for (;;) {
            bool v_SemSlot = false;
            if (c.v_Concluido) {
                p_ProcessaMensagens(kPausa);
            } else if (const int v_Ind = v_ListaResultados.f_IndQrvResultLiberado(); v_Ind < 0) {
                v_SemSlot = true;
            } else {
                p_ConsultaProximo(c, *v_QorvApiX, v_Filtros, *v_ListaResultados.f_GetItems(v_Ind));
            }

            // Finished slots are collected only when the loop cannot simply take another file, or
            // in deletion, where the slot already holds its final code.
            if (v_SemSlot || c.v_EmTrabalho >= v_ListaResultados.Count() || !api.Continua ||
                c.v_Concluido || c.v_Excluir) {
                if (!f_RecolheConcluidos(c) && v_SemSlot) {
                    p_ProcessaMensagens(kPausa); // every slot busy: let the workers go on
                }
            }

            const bool v_Terminando =
                controller().v_FinalizarAplicacao.load() || application_terminating();
            // A limit of zero means none. The totals are tested after a file is taken, so the last
            // one may pass the limit: with v_LimiteTamanho 1000 and files of 600, 500 and 300, the
            // sum 1100 stops the cycle after the second, which is still received.
            if ((!api.Continua && c.v_EmTrabalho > 0) || v_Terminando ||
                (c.v_ErroComm && !v_Continuar) || c.v_UltimoCodigo != rc::ok ||
                (v_CfgTarefa.v_LimiteTamanho > 0 &&
                 c.v_TotalBytes >= v_CfgTarefa.v_LimiteTamanho) ||
                (v_CfgTarefa.v_LimiteQuantidade > 0 &&
                 c.v_TotalArquivos >= v_CfgTarefa.v_LimiteQuantidade)) {
                c.v_Concluido = true;
            }
            // The loop is left only with nothing in work, because threads still refer to the slots
            // and their results are yet to be counted.
            if (c.v_EmTrabalho <= 0 &&
                (c.v_Concluido || !api.Continua || c.v_UltimoCodigo != rc::ok ||
                 (c.v_ErroComm && !v_Continuar) || application_terminating())) {
                break;
            }
        }

        // v_Feitos counts collected slots that ended well, deletions included; a cycle with none
        // skips the closing procedure and the FTP step.
        if (c.v_Feitos > 0) {
            const std::string v_Itens = f_ItensMacros(nullptr, smDepoisTodosRx);
            static_cast<void>(v_Itens); // a group procedure gets no item list
            f_ExecutarProcAdic(v_CfgTarefa.v_ProcAdicTxRxQuorvanel.v_Rx.v_Depois.v_PorGrupo,
                               smDepoisTodosRx, v_CfgTarefa, false);
            if (v_CfgTarefa.v_VincRxQuorvanel) {
                t_CfgTarefaEspecifica v_Copia = v_CfgTarefa;
                v_Contador += f_EnviaRecebidosViaFtp(*this, v_IdTarefa, v_Copia);
            }
        }
        if (!f_Silencioso() && c.v_Feitos > 0) {
            p_Info(v_IdTarefa, std::to_string(c.v_Feitos) +
                                   (c.v_Excluir ? " Arquivos excluídos." : " Arquivos recebidos."));
        }
        if (!f_Silencioso() && c.v_Erros > 0) {
            p_Erro(v_IdTarefa, "!!! " + std::to_string(c.v_Erros) + " Erros... !!!");
        }
    } catch (const std::exception& error) {
        p_Erro(v_IdTarefa,
               std::string("!!! Exceção p_ObtemArquivosDisponiveisNoServidorQuorvanel: ") +
                   error.what());
    }
    p_LiberaQorvApiX(v_QorvApiX);
}

// Asks the server for the next file and, if there is one, starts its handling in the given slot.
// On return the slot is either free again, because the query gave nothing, a rule held the file
// back or an error came first, or counted in v_EmTrabalho for the collecting step to pick up.
void TTratDownloads::p_ConsultaProximo(t_Ciclo& c, quorvanel::TCustomQuorvanelApi& api,
                                       const t_FiltrosConsulta& v_Filtros, TQrvResult& slot) {
    const t_CfgTarefaEspecifica& f = v_Filtros.v_Cfg;
    bool v_EmUso = false;
    bool v_Iniciado = false;
    try {
        if (api.IdConsulta == 0) {
            p_Info(c.v_IdTarefa, f_LinhaFiltro(v_Filtros));
        }
        const int codigo = api.f_ConsultaArquivos(
            f.v_FiltroDestino, f.v_FiltroOrigem, f.v_FiltroRefArq, f.v_FiltroStatusDest,
            f.v_FiltroStatusLogon, f.v_FiltroFlagData, v_Filtros.v_DataEntradaI,
            v_Filtros.v_DataEntradaFinalI, f.v_FiltroHabHorarioEntrada, f.v_FiltroNumControle,
            f.v_FiltroPesquisaExpurgo, f.v_FiltroTipoExclusao, f.v_FiltroOrigemExclusao,
            v_Filtros.v_DataExclusaoInicio, v_Filtros.v_DataExclusaoFinal,
            f.v_FiltroFlagDataExclusao, f.v_FiltroHabConsHorExclusao, f.v_FiltroTipoArqCons, false,
            f.v_FiltroIsn, 0);
        if (codigo != rc::ok) {
            if (c.v_EmTrabalho > 0) {
                c.v_Concluido = true;
            }
            c.v_UltimoCodigo = codigo;
            if (codigo == rc::exception) {
                p_Erro(c.v_IdTarefa, "!!! c_ErroExcecao - Erro Consulta Arquivos");
            } else if (codigo != rc::no_answer && codigo != rc::no_data) {
                p_Erro(c.v_IdTarefa, "!!! Erro Consulta Arquivos: " + f_TextoErro(codigo));
            }
            slot.SetResult(kSlotLivre);
            return;
        }
        if (!c.v_Excluir) {
            // A non-empty rule text is the reason the file is not received in this turn. The
            // return comes before the counters, so such a file uses up neither limit nor slot.
            const std::string v_Regra = f_RegraCompanheiro(
                c.v_CfgTarefa, api.NomeArquivo, f_PastaEntrada(c.v_IdTarefa, c.v_CfgTarefa));
            if (!v_Regra.empty()) {
                p_Info(c.v_IdTarefa, v_Regra);
                slot.SetResult(kSlotLivre);
                return;
            }
        }

        ++c.v_EmTrabalho;
        ++c.v_TotalArquivos;
        c.v_TotalBytes += api.TamanhoTotal;
        // Tells the catch below that the slot has been counted and must be counted out again if
        // its work never began.
        v_EmUso = true;
        slot.SetResult(kSlotReservado);
        // The next query overwrites the API object's fields, so what the worker needs is copied
        // into the slot now.
        slot.v_Contexto = api.Contexto;
        slot.v_Origem = api.UsuarioOrigem;
        slot.v_Destino = api.UsuarioDestino;
        slot.v_NomeArquivo = api.NomeArquivo;
        slot.v_IsnArquivo = static_cast<int>(api.IsnArquivo);
        slot.v_TamanhoArquivo = api.TamanhoTotal;
        slot.v_TipoExclusao = api.TipoExclusao;
        slot.v_TipoCript = api.TipoCript;
        slot.v_CaminhoSaida.clear();
        slot.SetMsgAdicional("");
        const std::string v_Descricao =
            api.NomeArquivo + ", Origem:" + api.UsuarioOrigem + ", Destino:" + api.UsuarioDestino +
            ", Num.Controle:" + std::to_string(api.NumControle) +
            ", ISN:" + std::to_string(api.IsnArquivo) +
            ", DataEntrada:" + format_date_time(api.DataEntrada, "yyyy-mm-dd  hh:nn:ss");
        if (c.v_Excluir) {
            // Nothing to delete: the slot is finished with ok at once and counts as a deletion
            // done, without a call to the server.
            if (api.TipoExclusao != 0) {
                slot.SetResult(rc::ok);
                p_Info(c.v_IdTarefa, "Arquivo " + api.NomeArquivo + " já está em expurgo!");
                return;
            }
            if (!f_Silencioso()) {
                p_Info(c.v_IdTarefa, "A excluir: " + v_Descricao);
            }
            // Runs in this thread even when receptions use per-file threads; the slot holds its
            // final code on return.
            f_ExcluiArquivo(slot, c.v_IdTarefa, c.v_CfgTarefa);
            return;
        }
        if (!f_Silencioso()) {
            p_Info(c.v_IdTarefa, "A receber: " + v_Descricao);
        }
        if (c.v_Direto) {
            f_ObtemDecifraColocaNaFila(slot, c.v_IdTarefa, c.v_CfgTarefa);
        } else {
            TThreadCadaArquivo::p_Inicia<TThreadObtemDecifraColocaNaFila>(*this, slot, c.v_IdTarefa,
                                                                          c.v_CfgTarefa);
            // From here the slot belongs to the thread. If the message pump below throws, the
            // catch must not free it.
            v_Iniciado = true;
            p_ProcessaMensagens(kPausa);
        }
    } catch (const std::exception& error) {
        // Three cases: an error before the slot was counted frees it; an error after counting but
        // before the work gave a code frees it and lowers the count; a started thread or a code
        // already set leaves the slot to the collecting step.
        if (!v_EmUso || (!v_Iniciado && slot.Result() == kSlotReservado)) {
            // Nothing works on the slot: it is free again.
            if (v_EmUso) {
                --c.v_EmTrabalho;
            }
            slot.SetThreadArquivoTerminou(true);
            slot.SetResult(kSlotLivre);
        }
        p_Erro(c.v_IdTarefa, std::string("!!! Erro bloco chamador ObtemDecifra: ") + error.what());
    }
}

bool TTratDownloads::f_RecolheConcluidos(t_Ciclo& c) {
    bool v_Recolheu = false;
    for (int i = 0; i < c.v_ListaResultados.Count(); ++i) {
        TQrvResult& slot = *c.v_ListaResultados.f_GetItems(i);
        const int codigo = slot.Result();
        if (codigo == kSlotReservado || codigo == kSlotLivre) {
            continue;
        }
        p_ContaResultado(c.v_IdTarefa, codigo, slot.v_TamanhoArquivo);
        if (codigo != rc::ok) {
            ++c.v_Erros;
            p_Erro(c.v_IdTarefa, "!!! Erro " + std::to_string(codigo) + " ao obter arquivo " +
                                     slot.v_NomeArquivo + " (" + f_TextoErro(codigo) + ") *** " +
                                     slot.MsgAdicional());
            if (f_ErroComunicacao(codigo)) {
                c.v_ErroComm = true;
            }
        } else {
            ++c.v_Feitos;
            // Flushed as the senders' lines are, so a crash keeps the line of a file delivered.
            f_LinhaResultado(c.v_Excluir ? "==> Exclusão arquivo " + slot.v_NomeArquivo + " Ok. " +
                                               slot.MsgAdicional()
                                         : "==> Recepção/Decifração " + slot.v_CaminhoSaida +
                                               " Ok. " + slot.MsgAdicional(),
                             c.v_IdTarefa);
        }
        while (!slot.ThreadArquivoTerminou() && !application_terminating()) {
            p_ProcessaMensagens(kPausa);
        }
        slot.SetResult(kSlotLivre);
        --c.v_EmTrabalho;
        v_Recolheu = true;
    }
    return v_Recolheu;
}

int TTratDownloads::f_MarcaRecebido(quorvanel::TCustomQuorvanelApi& v_QorvApiX, std::int64_t isn,
                                    const t_CfgTarefaEspecifica& v_CfgTarefa) {
    int codigo = rc::ok;
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        if (tentativa == 2) {
            if (!f_CodigoParaRepetir(codigo) || f_Interromper()) {
                break;
            }
            // The second attempt starts from a fresh logon.
            if (v_QorvApiX.SessaoAberta) {
                v_QorvApiX.f_FechaSessao();
            }
            codigo = controller().f_AbriuSessaoQuorvanel(v_QorvApiX, v_CfgTarefa);
            if (codigo != rc::ok) {
                continue;
            }
        }
        codigo = v_QorvApiX.f_MarcaComoRecebido(isn);
        if (codigo == rc::ok) {
            break;
        }
    }
    return codigo;
}

int TTratDownloads::f_ObtemDecifraColocaNaFila(TQrvResult& v_QrvResult,
                                               const std::string& v_IdTarefa,
                                               const t_CfgTarefaEspecifica& v_CfgTarefa) {
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> v_QorvApiX;
    int codigo = rc::exception;
    const auto v_Inicio = std::chrono::steady_clock::now();
    std::string v_Op = "download";
    std::string v_Arquivo = v_QrvResult.v_NomeArquivo;
    std::string v_Marca;
    try {
        v_QorvApiX = f_InstanciaQorvApiX(v_IdTarefa);
        if (!v_QorvApiX) {
            p_AuditaRecepcao(v_IdTarefa, v_QrvResult, nullptr, "download", v_Arquivo, rc::exception,
                             {}, v_Inicio);
            v_QrvResult.SetResult(rc::exception);
            return rc::exception;
        }
        codigo = controller().f_AbriuSessaoQuorvanel(*v_QorvApiX, v_CfgTarefa);
        if (codigo == rc::ok) {
            const std::string v_Pasta = f_PastaEntrada(v_IdTarefa, v_CfgTarefa);
            f_CriaPastas(v_Pasta);
            v_Arquivo = f_ComBarra(v_Pasta) + quorvanel::plain_file_name(v_QrvResult.v_NomeArquivo);
            const std::int64_t v_Isn = v_QrvResult.v_IsnArquivo;
            // The session marks, once the reception is recorded: a mark lost to a crash or a
            // failing service is then made when the file is offered again, and the file is not
            // delivered twice.
            const bool v_Marcar = !v_CfgTarefa.v_NaoMarcaComoRx;
            const TRegistroRecepcoes v_Registro(controller().config().data_folder(), v_IdTarefa);
            std::optional<std::string> v_JaRecebido =
                v_Marcar ? v_Registro.f_Caminho(v_Isn) : std::nullopt;
            bool v_Recebido = false;
            if (!v_JaRecebido &&
                f_ExecutarProcAdic(
                    v_CfgTarefa.v_ProcAdicTxRxQuorvanel.v_Rx.v_Antes.v_PorCadaArquivo,
                    smAntesCadaRx, v_CfgTarefa, true)) {
                for (int tentativa = 1; tentativa <= 2; ++tentativa) {
                    if (!v_QorvApiX->SessaoAberta) {
                        // The service dropped the kept session (it expired, or the service
                        // restarted): one new logon, then the file.
                        codigo = controller().f_AbriuSessaoQuorvanel(*v_QorvApiX, v_CfgTarefa);
                        if (codigo != rc::ok) {
                            break;
                        }
                    }
                    v_QorvApiX->NaoMarcarComoRecebido = true;
                    v_QorvApiX->ChaveDecifracao.clear();
                    v_QorvApiX->ReceberArquivoEmExpurgo = v_QrvResult.v_TipoExclusao != 0;
                    v_QorvApiX->ForceTipoCript = v_QrvResult.v_TipoCript;
                    codigo = v_QorvApiX->f_ObtemArquivo(v_Isn, v_Pasta);
                    if (codigo == rc::ok) {
                        v_QrvResult.v_TimeStamp = now();
                        v_Recebido = true;
                    } else if (codigo == rc::local_exists && v_Marcar &&
                               !v_QorvApiX->ArquivoRecusado && v_QorvApiX->MesmoConteudoLocal) {
                        // Received whole before, by a reception whose record or mark a crash
                        // cut off.
                        v_JaRecebido = f_ComBarra(v_Pasta) + v_QrvResult.v_NomeArquivo;
                    } else if (codigo == rc::local_exists && !v_QorvApiX->ArquivoRecusado &&
                               v_CfgTarefa.v_IgnoraErroArqRxJaExistente) {
                        codigo = rc::ok;
                        v_QrvResult.SetMsgAdicional("\"" + v_QrvResult.v_NomeArquivo +
                                                    "\" Já existia na pasta " + v_Pasta +
                                                    ". Foi mantido o arquivo existente.");
                    }
                    if (tentativa == 2 || !f_CodigoParaRepetir(codigo) || f_Interromper()) {
                        break;
                    }
                }
            }
            if (v_JaRecebido) {
                v_Op = "mark";
                v_Arquivo = *v_JaRecebido;
                codigo = f_MarcaRecebido(*v_QorvApiX, v_Isn, v_CfgTarefa);
                if (codigo == rc::ok) {
                    v_Registro.p_Confirma(v_Isn);
                    v_QrvResult.SetMsgAdicional("\"" + v_QrvResult.v_NomeArquivo +
                                                "\" já fora recebido (ISN " +
                                                std::to_string(v_Isn) + ") em " + *v_JaRecebido +
                                                "; marcado como recebido, sem nova entrega.");
                } else {
                    v_QrvResult.SetMsgAdicional(
                        "Já recebido em " + *v_JaRecebido +
                        ", mas não marcado como recebido: " + codigo_e_texto(codigo));
                }
            }
            const std::string v_Caminho = v_QorvApiX->CaminhoSaida;
            if (codigo == rc::ok && v_Recebido && v_CfgTarefa.v_ChecarArquivoAposReceber) {
                if (!f_ArquivoExiste(v_Caminho)) {
                    codigo = kArquivoNaoEncontradoAposReceber;
                    v_QrvResult.SetMsgAdicional(f_TextoErro(codigo) + ": " + v_Caminho);
                } else if (f_TamanhoArquivo(v_Caminho) != v_QorvApiX->Tamanho64) {
                    codigo = rc::size_mismatch;
                    v_QrvResult.SetMsgAdicional(
                        "Erro: arquivo " + v_Caminho +
                        " foi recebido/decifrado, mas tamanho difere do esperado. Recepção "
                        "invalidada!");
                    std::error_code ec;
                    std::filesystem::remove(v_Caminho, ec);
                }
            }
            if (codigo != rc::ok && codigo != rc::exception && codigo != rc::size_mismatch &&
                !v_JaRecebido) {
                v_QrvResult.SetMsgAdicional("Erro Obtendo arquivo: " + codigo_e_texto(codigo));
            }
            if (v_QorvApiX->ArquivoRecusado) {
                v_QrvResult.SetMsgAdicional(f_MotivoRecusa(
                    v_Pasta + quorvanel::plain_file_name(v_QrvResult.v_NomeArquivo)));
            }
            if (codigo == rc::ok && v_Recebido) {
                v_Arquivo = v_Caminho;
            }
            if (codigo == rc::ok && v_Recebido && v_Marcar) {
                const int marca = p_RegistraEMarca(*v_QorvApiX, v_Registro, v_QrvResult, v_IdTarefa,
                                                   v_Caminho, v_CfgTarefa);
                v_Marca = marca == rc::ok ? "marked" : "mark_failed:" + std::to_string(marca);
            }
            if (codigo == rc::ok && v_Recebido) {
                v_QrvResult.v_Contexto = v_QorvApiX->Contexto;
                v_QrvResult.v_TamanhoArquivo = v_QorvApiX->Tamanho64;
                v_QrvResult.v_CaminhoSaida = v_Caminho;
                const std::string v_Itens = f_ItensMacros(&v_QrvResult, smDepoisCadaRx);
                static_cast<void>(v_Itens); // the procedure runner takes no item list
                f_ExecutarProcAdic(
                    v_CfgTarefa.v_ProcAdicTxRxQuorvanel.v_Rx.v_Depois.v_PorCadaArquivo,
                    smDepoisCadaRx, v_CfgTarefa, false);
            }
        }
    } catch (const std::exception& error) {
        codigo = rc::exception;
        v_QrvResult.SetMsgAdicional(error.what());
    }
    p_AuditaRecepcao(v_IdTarefa, v_QrvResult, v_QorvApiX.get(), v_Op, v_Arquivo, codigo, v_Marca,
                     v_Inicio);
    v_QrvResult.SetResult(codigo);
    p_LiberaQorvApiX(v_QorvApiX);
    return codigo;
}

void TTratDownloads::p_AuditaRecepcao(const std::string& v_IdTarefa, const TQrvResult& v_QrvResult,
                                      const quorvanel::TQuorvanelAPIX* v_QorvApiX,
                                      const std::string& v_Op, const std::string& v_Arquivo,
                                      int codigo, const std::string& v_Apos,
                                      std::chrono::steady_clock::time_point v_Inicio) {
    quorvanel::AuditFields campos;
    if (v_QorvApiX != nullptr && v_QorvApiX->IsnArquivo > 0) {
        campos = f_CamposQuorvanel(*v_QorvApiX);
    } else {
        campos.push_back({"isn", std::to_string(v_QrvResult.v_IsnArquivo)});
    }
    f_LinhaAuditoria(v_IdTarefa,
                     f_LinhaAuditoriaArquivo(v_Op, v_Arquivo, campos, codigo,
                                             v_QrvResult.MsgAdicional(), v_Apos, v_Inicio));
}

int TTratDownloads::p_RegistraEMarca(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                     const TRegistroRecepcoes& v_Registro,
                                     const TQrvResult& v_QrvResult, const std::string& v_IdTarefa,
                                     const std::string& v_Caminho,
                                     const t_CfgTarefaEspecifica& v_CfgTarefa) {
    const std::int64_t v_Isn = v_QrvResult.v_IsnArquivo;
    const std::string v_Arquivo =
        "Arquivo " + v_QrvResult.v_NomeArquivo + " (ISN " + std::to_string(v_Isn) + ")";
    const bool v_Registrou = v_Registro.f_Registra(v_Isn, v_Caminho);
    if (!v_Registrou) {
        // The mark still goes: without it the file would be offered (and delivered) again.
        p_Erro(v_IdTarefa, "!!! " + v_Arquivo + " recebido em " + v_Caminho +
                               ", mas não registrado em " + v_Registro.arquivo() + ".");
    }
    const int marca = f_MarcaRecebido(v_QorvApiX, v_Isn, v_CfgTarefa);
    if (marca == rc::ok) {
        if (v_Registrou) {
            v_Registro.p_Confirma(v_Isn);
        }
        return marca;
    }
    p_Erro(v_IdTarefa, "!!! " + v_Arquivo + " recebido em " + v_Caminho +
                           ", mas não marcado como recebido: " + codigo_e_texto(marca) +
                           ". Será marcado quando for oferecido de novo.");
    return marca;
}

int TTratDownloads::f_ExcluiArquivo(TQrvResult& v_QrvResult, const std::string& v_IdTarefa,
                                    const t_CfgTarefaEspecifica& v_CfgTarefa) {
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> v_QorvApiX;
    int codigo = rc::exception;
    const auto v_Inicio = std::chrono::steady_clock::now();
    try {
        v_QorvApiX = f_InstanciaQorvApiX(v_IdTarefa);
        if (v_QorvApiX) {
            codigo = controller().f_AbriuSessaoQuorvanel(*v_QorvApiX, v_CfgTarefa);
            if (codigo == rc::ok) {
                v_QorvApiX->ReceberArquivoEmExpurgo = v_QrvResult.v_TipoExclusao != 0;
                v_QorvApiX->ForceTipoCript = v_QrvResult.v_TipoCript;
                try {
                    codigo = v_QorvApiX->f_RemoveArquivo(v_QrvResult.v_IsnArquivo);
                } catch (const std::exception& error) {
                    codigo = rc::exception;
                    v_QrvResult.SetMsgAdicional(std::string("Erro: chamando F_RemoveArquivo) :") +
                                                error.what());
                }
            }
            if (codigo != rc::ok && codigo != rc::exception) {
                v_QrvResult.SetMsgAdicional("Erro excluindo aquivo: " + codigo_e_texto(codigo));
            }
        }
    } catch (const std::exception& error) {
        codigo = rc::exception;
        v_QrvResult.SetMsgAdicional(std::string("Erro: f_ExcluiArquivo) :") + error.what());
    }
    p_AuditaRecepcao(v_IdTarefa, v_QrvResult, nullptr, "remove", v_QrvResult.v_NomeArquivo, codigo,
                     {}, v_Inicio);
    v_QrvResult.SetResult(codigo);
    p_LiberaQorvApiX(v_QorvApiX);
    return codigo;
}

TThreadObtemDecifraColocaNaFila::TThreadObtemDecifraColocaNaFila(
    TTratSessao& sessao, TQrvResult& resultado, std::string id_tarefa,
    const t_CfgTarefaEspecifica& cfg_tarefa)
    : TThreadCadaArquivo(sessao, resultado), v_IdTarefa(std::move(id_tarefa)),
      v_CfgTarefaEspecifica(cfg_tarefa) {}

void TThreadObtemDecifraColocaNaFila::Execute() {
    try {
        // The cast holds because TTratDownloads starts this thread with itself as the session;
        // another session kind must not use this class. The returned code is ignored, as the slot
        // has it.
        static_cast<TTratDownloads&>(v_TratSessao)
            .f_ObtemDecifraColocaNaFila(v_QrvResult, v_IdTarefa, v_CfgTarefaEspecifica);
    } catch (const std::exception& error) {
        p_RegistraExcecao(std::string("Excecao em TThreadObtemDecifraColocaNaFila.p_Executar:") +
                          error.what());
    }
}

} // namespace qorvex::agent
