/*
 * Sends a task's waiting files to the network service, one result slot per file. The per-task
 * routine checks the schedule, fetches linked FTP files, moves partial files in and then scans the
 * upload folder. The scan puts files to work through f_IncluiArquivo, directly or in a
 * TThreadIncluiArquivo, and learns the outcome from the slot they share: reserved while the send
 * runs, then a result code, then free again. f_IncluiArquivo decides from that code what becomes
 * of the local file and leaves the logon and transfer to f_EnviaComTentativas.
 */
#include "agent/sessions/network_uploads.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/agent_identity.h"
#include "agent/core/processing/after_operation.h"
#include "agent/core/processing/task_folder.h"
#include "agent/core/session/periodicity.h"
#include "agent/core/session/thread_sync.h"
#include "agent/sessions/changed_copy.h"
#include "agent/sessions/file_settle.h"
#include "agent/sessions/ftp_handover.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "agent/sessions/upload_scan.h"
#include "platform/durable_files.h"
#include "quorvanel/result_codes.h"
#include "shared/app_terminating.h"
#include "shared/error_table.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

constexpr int kTipoUploads = 1;
// Length of one wait while the scan has no file to start or a worker is still ending; it keeps
// those loops from spinning.
constexpr std::chrono::milliseconds kPausa{10};
constexpr const char* kPrefixoExcecao =
    "!!! Exceção TTratUploadsEspecificos.f_TrataRegrasParticularesTarefaEspecifica, ";

} // namespace

// The FTP fetch, the move of partial files and the scan take their folder from here, so they agree
// on one place. Callers append a bare file name to the result, which is why the trailing slash
// matters.
std::string f_PastaUpload(const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& c) {
    return f_ComBarra(
        f_DirUsaNomeTarefa(c.v_DiretorioUploads, c.v_UsarSubpastaTarefaUp, v_IdTarefa));
}

TTratUploadsEspecificos::TTratUploadsEspecificos(TAgenteTratador& controller)
    : TTratSessao(controller, kTipoUploads, "uploads") {}

void TTratUploadsEspecificos::p_TrataSessao() {
    p_TrataTarefas();
}

bool TTratUploadsEspecificos::f_TrataTarefa(const std::string& v_IdTarefa,
                                            t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                            TQuorvanelResultList& v_ListaResultados) {
    return f_TrataRegrasParticularesTarefaEspecifica(v_IdTarefa, v_CfgTarefaEspecifica,
                                                     v_ListaResultados);
}

// Silences progress lines and totals. Error lines for single files are written without asking it.
bool TTratUploadsEspecificos::f_Silencioso() const {
    return controller().v_CfgMonGenerico()->v_SupMsgPrev;
}

void TTratUploadsEspecificos::p_Info(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(false, mensagem, v_IdTarefa, false, false);
}

void TTratUploadsEspecificos::p_Erro(const std::string& v_IdTarefa, const std::string& mensagem) {
    p_LinhaEvento(true, mensagem, v_IdTarefa, false, false);
}

// The schedule governs the before-all processing, the partial files and the scan, but not the FTP
// fetch. Fetch, partial files and scan have handlers of their own, so a failure in one is logged
// and the next still runs. The result tells that a stage was entered, not that it succeeded: a
// fetch that raised still gives true.
bool TTratUploadsEspecificos::f_TrataRegrasParticularesTarefaEspecifica(
    const std::string& v_IdTarefa, t_CfgTarefaEspecifica& c,
    TQuorvanelResultList& v_ListaResultados) {
    // Last step reached, declared outside the try so the handlers can name it: an exception while
    // the folder for the FTP fetch is created is logged with passo:4, one from the fetch itself
    // with passo:5.
    int v_Passo = 1;
    bool v_Executou = false;
    bool v_Permite = false;
    const std::string v_ArqTarefa = controller().config().task_file(v_IdTarefa);
    try {
        v_Permite = f_PeriodicidadePermite(v_IdTarefa, kUltimaExecucaoUploads, c.v_PerEnvQrv,
                                           c.v_ExecutarTxQuorvanel);
        v_Passo = 2;
        if (v_Permite) {
            const t_CfgProcAdic& v_AntesTodos = c.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes.v_PorGrupo;
            if (v_AntesTodos.v_Executar) {
                p_Info(v_IdTarefa, ">>> Executa antes de tratar uploads específicos");
            }
            v_Passo = 3;
            // A failed before-all processing ends the task's turn at once. The FTP fetch is
            // skipped as well, and the stamp at the bottom is not written, so the sending does not
            // count as done for this period.
            if (!f_ExecutarProcAdic(v_AntesTodos, smAntesTodosTx, c, false)) {
                return false;
            }
        }

        // Fetching from a linked FTP server does not wait for the sending schedule.
        if (c.v_VincTxQuorvanel) {
            v_Passo = 4;
            try {
                f_CriaPastas(f_PastaUpload(v_IdTarefa, c));
                v_Passo = 5;
                p_RecebeParaEnvioViaFtp(*this, c);
            } catch (const std::exception& error) {
                p_Erro(v_IdTarefa, std::string(kPrefixoExcecao) +
                                       "chamou p_ObtemArquivosViaFTP, passo:" +
                                       std::to_string(v_Passo) + ": " + error.what());
            }
            v_Executou = true;
        }

        if (v_Permite) {
            v_Executou = true;
            if (c.v_TratParciais) {
                v_Passo = 6;
                if (!f_Silencioso()) {
                    p_Info(v_IdTarefa, "Pesquisando pasta arquivos parciais.");
                }
                try {
                    p_PreparaVarrerDiretorioArquivosParciais(v_IdTarefa, c);
                } catch (const std::exception& error) {
                    p_Erro(v_IdTarefa,
                           std::string(kPrefixoExcecao) +
                               "chamou p_PreparaVarrerDiretorioArquivosParciais, passo:" +
                               std::to_string(v_Passo) + ": " + error.what());
                }
            }
            v_Passo = 7;
            if (!f_Silencioso()) {
                p_Info(v_IdTarefa, "Pesquisando pasta para envio.");
            }
            try {
                p_PreparaVarrerDiretorioDeUpload(v_IdTarefa, c, v_ListaResultados);
            } catch (const std::exception& error) {
                p_Erro(v_IdTarefa, std::string(kPrefixoExcecao) +
                                       "chamou p_PreparaVarrerDiretorioDeUpload, passo:" +
                                       std::to_string(v_Passo) + ": " + error.what());
            }
            v_Passo = 8;
        }
    } catch (const std::exception& error) {
        p_Erro(v_IdTarefa, std::string(kPrefixoExcecao) + "passo:" + std::to_string(v_Passo) +
                               ": " + error.what());
    }
    // Written under the key that f_PeriodicidadePermite was asked about. An exception in the scan
    // does not prevent it, so a failing task waits for its next due time too. If the schedule
    // check itself raised, v_Permite is still false and the old stamp remains.
    if (v_Permite) {
        p_GravaUltimaExecucao(v_ArqTarefa, kUltimaExecucaoUploads);
    }
    return v_Executou;
}

void TTratUploadsEspecificos::p_PreparaVarrerDiretorioArquivosParciais(
    const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& c) {
    const std::string v_Origem = f_ComBarra(f_Pasta(c.v_RefParciais));
    const std::string v_Destino = f_PastaUpload(v_IdTarefa, c);
    if (!f_CriaPastas(v_Destino)) {
        p_Erro(v_IdTarefa,
               "!!! Não conseguiu criar/acessar o diretório de upload \"" + v_Destino + "\"");
        return;
    }
    std::vector<std::string> v_Recusados;
    const auto nomes = f_ArquivosDaPasta(v_Origem, f_NomeArquivo(c.v_RefParciais), &v_Recusados);
    // A link stays where it is: moved, it would be sent as the file it leads to.
    for (const std::string& nome : v_Recusados) {
        if (f_RecusaNova(v_Origem + nome)) {
            p_Erro(v_IdTarefa, f_LinhaCaminhoRecusado(v_Origem + nome));
        }
    }
    if (!nomes || nomes->empty()) {
        return;
    }
    p_Info(v_IdTarefa, "*Referência upload (parciais): " + c.v_RefParciais + ".");
    int v_QtdMovidos = 0;
    int v_QtdErros = 0;
    for (const std::string& nome : *nomes) {
        // Checked between files, so an interruption leaves the remaining ones in the partial-files
        // folder for a later activation.
        if (f_Interromper()) {
            break;
        }
        // A file of the same name still waiting in the upload folder is never replaced.
        bool v_Existe = false;
        // A name clash and a failed move are treated alike: the file stays in the source folder,
        // counts as an error and is tried again when the folder is next searched.
        if (platform::rename_no_replace(v_Origem + nome, v_Destino + nome, v_Existe)) {
            ++v_QtdMovidos;
            p_Info(v_IdTarefa, "* Movendo " + v_Origem + nome + " para " + v_Destino + ".");
        } else {
            ++v_QtdErros;
            p_Erro(v_IdTarefa,
                   "!!! Erro ao tentar mover " + v_Origem + nome + "para " + v_Destino + ".");
        }
    }
    // Silent mode drops just the totals; the line for each move or failure has been written by
    // now.
    if (f_Silencioso()) {
        return;
    }
    if (v_QtdMovidos > 0) {
        p_Info(v_IdTarefa, std::to_string(v_QtdMovidos) +
                               " Arquivos parciais movidos para o diretório de transmissão para "
                               "Quorvanel.");
    }
    if (v_QtdErros > 0) {
        p_Info(v_IdTarefa,
               std::to_string(v_QtdErros) +
                   " erros ao tentar mover arquivos parciais para o diretório de transmissão.");
    }
}

// One loop both starts sends and collects their outcomes. v_Proximo indexes the next listed file,
// and v_EmTrabalho counts slots put to work and not yet collected. The loop ends once nothing more
// may start and v_EmTrabalho is back to 0, so sends already running are still reported after an
// interruption. The folder is listed once, so a file dropped in meanwhile waits for a later
// activation.
void TTratUploadsEspecificos::p_PreparaVarrerDiretorioDeUpload(
    const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& c,
    TQuorvanelResultList& v_ListaResultados) {
    const std::string v_Pasta = f_PastaUpload(v_IdTarefa, c);
    std::vector<std::string> v_Recusados;
    const auto nomes = f_ArquivosDaPasta(v_Pasta, c.v_RefArq, &v_Recusados);
    for (const std::string& nome : v_Recusados) {
        if (f_RecusaNova(v_Pasta + nome)) {
            p_Erro(v_IdTarefa, f_LinhaCaminhoRecusado(v_Pasta + nome));
        }
    }
    // No listing at all ends quietly, unlike an empty one, which is reported below. Refused
    // entries have been reported in both cases.
    if (!nomes) {
        return;
    }
    if (nomes->empty()) {
        if (!f_Silencioso()) {
            p_Info(v_IdTarefa, "Não há arquivos a transmitir.");
        }
        return;
    }
    p_Info(v_IdTarefa, "*Referência upload: " + v_Pasta + c.v_RefArq + ".");

    const bool v_Continua = controller().v_CfgMonGenerico()->v_ContinuaCiclosAposErroComm;
    const int v_SegundosEstavel = controller().v_CfgMonGenerico()->v_SegundosArquivoEstavel;
    // With a single slot there is nothing to run side by side, so the file is sent in the
    // session's own thread.
    const bool v_UmSlot = v_ListaResultados.Count() == 1;
    std::size_t v_Proximo = 0;
    int v_EmTrabalho = 0;
    int v_Enviados = 0;
    int v_NaoEnviados = 0;
    bool v_ErroComm = false;

    // Reports the finished slots in slot order and frees them.
    auto p_Coleta = [&] {
        for (int i = 0; i < v_ListaResultados.Count(); ++i) {
            TQrvResult& r = *v_ListaResultados.f_GetItems(i);
            const int codigo = r.Result();
            // Negative values mark a slot that is free or still at work. Outcomes must therefore
            // be zero or above: a negative one would never be collected, v_EmTrabalho would not
            // return to 0 and the loop would not end.
            if (codigo < 0) {
                continue;
            }
            --v_EmTrabalho;
            const std::string v_Nome = r.v_NomeArquivo;
            // The size is still the -1 set at the start of the work unless this send stored the
            // file, so failures and files the service already held are counted with -1.
            p_ContaResultado(v_IdTarefa, codigo, r.v_TamanhoArquivo);
            if (codigo != quorvanel::rc::ok) {
                ++v_NaoEnviados;
                // A worker may end with a code and no text; the error line then takes the general
                // text for that code.
                if (r.MsgAdicional().empty()) {
                    r.SetMsgAdicional(f_TextoErro(codigo));
                }
                p_Erro(v_IdTarefa, "!!! Erro " + std::to_string(codigo) + " no envio de " + v_Nome +
                                       ": " + r.MsgAdicional());
                // Once set, the flag stays set for the rest of the scan. It stops further files
                // from being started unless the configuration says to go on after communication
                // errors.
                if (!v_ErroComm && f_ErroComunicacao(codigo)) {
                    v_ErroComm = true;
                }
            } else {
                // Its "Envio OK" line went before the file was moved.
                ++v_Enviados;
            }
            // The code appears in the slot before the worker has ended, since f_IncluiArquivo
            // writes its audit line after setting it. Freeing the slot earlier would let the next
            // file overwrite fields that the worker is still reading.
            while (!r.ThreadArquivoTerminou() && !application_terminating()) {
                p_ProcessaMensagens(kPausa);
            }
            r.SetResult(kSlotLivre);
        }
    };

    while (true) {
        // Three things stop new files: the end of the list, an interruption, or a communication
        // error without permission to continue. Slots at work are still waited for and collected
        // in the turns that follow.
        const bool v_CicloFeito =
            v_Proximo >= nomes->size() || f_Interromper() || (v_ErroComm && !v_Continua);
        if (v_CicloFeito && v_EmTrabalho == 0) {
            break;
        }
        bool v_Coletar = v_CicloFeito;
        if (v_CicloFeito) {
            p_ProcessaMensagens(kPausa);
        } else if (const int slot = v_ListaResultados.f_IndQrvResultLiberado(); slot < 0) {
            // No slot is free, so no file is taken from the list in this turn; a short wait and a
            // collection may free one for the next.
            v_Coletar = true;
            p_ProcessaMensagens(kPausa);
        } else {
            TQrvResult& r = *v_ListaResultados.f_GetItems(slot);
            const std::string& nome = (*nomes)[v_Proximo++];
            const std::string v_Motivo = f_MotivoParaNaoEnviar(v_Pasta, nome, c);
            if (!v_Motivo.empty()) {
                p_Info(v_IdTarefa, v_Motivo);
                // v_Proximo has already moved past this file, so it is not looked at again in this
                // scan. The slot goes back unused, and v_EmTrabalho must not change because no
                // outcome will follow.
                r.SetResult(kSlotLivre);
            } else if (!f_ArquivoEstavel(v_Pasta + nome, v_SegundosEstavel)) {
                // Still being written: a later activation takes it, with nothing to report now.
                r.SetResult(kSlotLivre);
            } else {
                // The slot is reserved before the work starts, so that it is not taken for another
                // file and p_Coleta passes over it until a code arrives. The fields are reset
                // because slots are reused: the previous file's message, ISN or size would
                // otherwise show up in this file's report.
                ++v_EmTrabalho;
                r.SetResult(kSlotReservado);
                r.SetMsgAdicional("");
                r.v_NomeArquivo = v_Pasta + nome;
                r.v_IsnArquivo = -1;
                r.v_TamanhoArquivo = -1;
                r.v_TipoExclusao = 0;
                r.v_TipoCript = 0;
                if (!f_Silencioso()) {
                    p_Info(v_IdTarefa, "Enviar arquivo:" + r.v_NomeArquivo + ".");
                }
                // Called directly, the send has finished when the call returns, and the collection
                // below picks up its code in the same turn.
                if (v_UmSlot) {
                    f_IncluiArquivo(r, v_IdTarefa, c);
                } else {
                    TThreadCadaArquivo::p_Inicia<TThreadIncluiArquivo>(*this, r, v_IdTarefa, c);
                    p_ProcessaMensagens(kPausa);
                }
            }
            // Collects when the slots are full or the list is used up. With 3 slots and 5 files,
            // the first two files start without a collection, the third fills the slots and
            // triggers one, and after the fifth the remaining turns collect until none is at work.
            v_Coletar = v_EmTrabalho >= v_ListaResultados.Count() || v_Proximo >= nomes->size();
        }
        if (v_Coletar) {
            p_Coleta();
        }
    }

    if (!f_Silencioso()) {
        if (v_Enviados > 0) {
            p_Info(v_IdTarefa, std::to_string(v_Enviados) + " arquivos enviados.");
        }
        if (v_NaoEnviados > 0) {
            p_Erro(v_IdTarefa,
                   "!!! " + std::to_string(v_NaoEnviados) + " Arquivos não enviados (Erros!!).");
        }
    }
    // The after-all processing needs at least one file sent; a scan in which the sends all failed
    // does not run it. Its result is not used.
    if (v_Enviados > 0) {
        f_ExecutarProcAdic(c.v_ProcAdicTxRxQuorvanel.v_Tx.v_Depois.v_PorGrupo, smDepoisTodosTx, c,
                           false);
    }
}

// Checks the file, runs the before-each processing, sends, classifies the outcome and then handles
// the local file. The outcome travels in the slot, and the return value merely repeats whether the
// code is rc::ok, so the scan ignores it.
bool TTratUploadsEspecificos::f_IncluiArquivo(TQrvResult& v_QrvResult,
                                              const std::string& v_IdTarefa,
                                              const t_CfgTarefaEspecifica& c) {
    namespace rc = quorvanel::rc;
    const std::string v_Arquivo = v_QrvResult.v_NomeArquivo;
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> v_QorvApiX;
    const auto v_Inicio = std::chrono::steady_clock::now();
    quorvanel::AuditFields v_Transferencia;
    std::string v_Apos;
    // The exits go through here, so an outcome has both a code in the slot and an audit line. The
    // message must be complete before the call, because the scan may read it as soon as the code
    // is set. A file that never reached the service is audited with v_Transferencia still empty.
    auto f_Termina = [&](int codigo) {
        v_QrvResult.SetResult(codigo);
        f_LinhaAuditoria(v_IdTarefa,
                         f_LinhaAuditoriaArquivo("upload", v_Arquivo, v_Transferencia, codigo,
                                                 v_QrvResult.MsgAdicional(), v_Apos, v_Inicio));
        return codigo == rc::ok;
    };
    try {
        // The file as listed: the send opens that very file, and a link put in its place
        // meanwhile is neither sent nor handled after the send.
        const auto v_Antes = f_IdentidadeArquivo(v_Arquivo);
        if (!v_Antes && f_EntradaRecusada(v_Arquivo)) {
            v_QrvResult.SetMsgAdicional(f_MotivoRecusa(v_Arquivo));
            return f_Termina(rc::file_not_found);
        }
        // A missing file has no identity either, so this check comes after the one for refused
        // entries, which has its own message. Both end with the same code.
        if (!f_ArquivoExiste(v_Arquivo)) {
            v_QrvResult.SetMsgAdicional("Arquivo \"" + v_Arquivo + "\" não encontrado.");
            return f_Termina(rc::file_not_found);
        }
        v_QorvApiX = f_InstanciaQorvApiX(v_IdTarefa);
        const t_CfgProcAdicAntesEDepois& v_Tx = c.v_ProcAdicTxRxQuorvanel.v_Tx;
        // Without a control instance the processing is skipped and the send below counts as
        // rc::exception.
        if (v_QorvApiX &&
            !f_ExecutarProcAdic(v_Tx.v_Antes.v_PorCadaArquivo, smAntesCadaTx, c, true)) {
            // The file was not validated, so nothing is sent. It is handled by the setting for
            // validation errors, and a problem in doing so is added to the message without
            // changing the code. The after-each processing does not run on this path.
            std::string v_MsgErr;
            p_TrataArquivoAposOp(v_IdTarefa, v_Arquivo, c.v_CfgMovAposOpErroValidacaoAntesUpQrv,
                                 " após erro na validação externa", f_MetodoLinhaEvento(),
                                 v_MsgErr);
            v_Apos = f_AposOpAuditoria(c.v_CfgMovAposOpErroValidacaoAntesUpQrv, v_MsgErr);
            std::string v_Msg =
                "Arquivo " + v_Arquivo + " não foi validado, a transmissão não será realizada.";
            if (!v_MsgErr.empty()) {
                v_Msg += " | " + v_MsgErr;
            }
            v_QrvResult.SetMsgAdicional(v_Msg);
            p_LiberaQorvApiX(v_QorvApiX);
            return f_Termina(kNaoValidado);
        }

        if (v_QorvApiX) {
            v_QorvApiX->IdentidadeEsperada = v_Antes;
        }
        int v_Resultado = v_QorvApiX ? f_EnviaComTentativas(*v_QorvApiX, v_QrvResult, v_IdTarefa, c)
                                     : rc::exception;
        std::string v_Msg;
        // The order of these branches matters. A file that changed during the send is caught
        // before a duplicate answer can count as delivered, because the bytes the service holds
        // may no longer be those on the disk.
        if (v_QorvApiX && v_QorvApiX->ArquivoRecusado) {
            v_Msg = f_MotivoRecusa(v_Arquivo);
        } else if ((v_Resultado == rc::ok || v_Resultado == rc::duplicate) &&
                   f_MudouDuranteEnvio(v_Arquivo, v_Antes)) {
            // The flag tells whether this send added a copy, which is not so after a duplicate
            // answer. The code set next is neither ok nor duplicate, so the local file is not
            // moved and a later activation can send its new content.
            v_Msg = f_RetiraCopiaAlterada(*v_QorvApiX, v_Resultado == rc::ok, v_Arquivo);
            v_Resultado = rc::changed_while_sent;
        } else if (v_Resultado == rc::duplicate && v_QorvApiX->MesmoConteudoNoServico) {
            // The service holds these very bytes for the destination: a send that ended unseen
            // (the agent stopped after the service took it) or the same file dropped again. It
            // was delivered, so it is handled as sent and not left to fail at every activation.
            v_Resultado = rc::ok;
            v_Msg = f_TextoJaEntregue(v_Arquivo);
        } else if (v_Resultado != rc::ok) {
            v_Msg =
                "Erro inclusao de arquivos: " + f_TextoErro(v_Resultado) + " (" + v_Arquivo + ")";
            if (v_Resultado == rc::duplicate) {
                // Already at the service: the local file is handled as a refused one, and is
                // never sent twice.
                std::string v_MsgErr;
                // The setting for validation errors is used here as well, since leaving the file
                // in the folder would bring the same answer at each activation.
                p_TrataArquivoAposOp(v_IdTarefa, v_Arquivo, c.v_CfgMovAposOpErroValidacaoAntesUpQrv,
                                     " (arquivo já fora enviado anteriormente)",
                                     f_MetodoLinhaEvento(), v_MsgErr);
                v_Apos = f_AposOpAuditoria(c.v_CfgMovAposOpErroValidacaoAntesUpQrv, v_MsgErr);
                v_QrvResult.SetMsgAdicional("Arquivo " + v_Arquivo +
                                            " já fora enviado anteriormente (mesmo nome e "
                                            "conteúdo).");
                if (!v_MsgErr.empty()) {
                    v_Msg += " | " + v_MsgErr;
                }
            }
        } else if (v_QorvApiX && !v_QorvApiX->MesmoConteudoNoServico) {
            // Reached when this send itself stored the file. For one the service already held, ISN
            // and size keep the -1 given by the scan.
            v_QrvResult.v_IsnArquivo = static_cast<int>(v_QorvApiX->IsnArquivo);
            v_QrvResult.v_TamanhoArquivo = v_QorvApiX->Tamanho64;
        }
        // Copied before the control is released, because f_Termina writes the audit line when the
        // instance is gone.
        if (v_QorvApiX) {
            v_Transferencia = f_CamposQuorvanel(*v_QorvApiX, c.v_DestinoParaUpload);
        }
        p_LiberaQorvApiX(v_QorvApiX);
        // Runs after failed sends as well as successful ones, and before a sent file is moved, so
        // the processing still finds that file in the upload folder. Its result does not alter the
        // outcome.
        f_ExecutarProcAdic(v_Tx.v_Depois.v_PorCadaArquivo, smDepoisCadaTx, c, false);

        // Adds to the message instead of replacing it. For a duplicate, the slot already holds the
        // \"já fora enviado\" text, and the general error text follows it after \" | \".
        auto p_Acrescenta = [&v_QrvResult](const std::string& texto) {
            if (!texto.empty()) {
                const std::string v_Anterior = v_QrvResult.MsgAdicional();
                v_QrvResult.SetMsgAdicional(v_Anterior.empty() ? texto
                                                               : v_Anterior + " | " + texto);
            }
        };
        p_Acrescenta(v_Msg);
        if (v_Resultado == rc::ok) {
            // Only now, with the service's confirmation and the line that tells so on the disk,
            // may the local file go; without that line it stays where it is.
            if (f_LinhaAntesDeMover("==> Envio OK: " + v_Arquivo + ". " +
                                        v_QrvResult.MsgAdicional(),
                                    v_IdTarefa, "Envio OK", v_Arquivo)) {
                std::string v_MsgErr;
                p_TrataArquivoAposOp(v_IdTarefa, v_Arquivo, c.v_CfgMovAposOpUploadQrv,
                                     " após transmitir para Quorvanel", f_MetodoLinhaEvento(),
                                     v_MsgErr);
                v_Apos = f_AposOpAuditoria(c.v_CfgMovAposOpUploadQrv, v_MsgErr);
                p_Acrescenta(v_MsgErr);
            } else {
                // f_LinhaAntesDeMover told the system log already.
                v_Apos = "kept:outcome line not written";
            }
        }
        return f_Termina(v_Resultado);
    } catch (const std::exception& error) {
        if (v_QorvApiX) {
            p_LiberaQorvApiX(v_QorvApiX);
        }
        // An exception becomes an outcome like the others. Without a code in the slot, the scan
        // would keep waiting for this file.
        v_QrvResult.SetMsgAdicional(error.what());
        return f_Termina(rc::exception);
    }
}

// Makes at most two attempts, each with a logon, an optional protocol file and the send. A logon
// that fails with a code of the retry set leads to a second logon; if that fails too, its code is
// the one returned.
int TTratUploadsEspecificos::f_EnviaComTentativas(quorvanel::TCustomQuorvanelApi& v_QorvApiX,
                                                  TQrvResult& v_QrvResult,
                                                  const std::string& v_IdTarefa,
                                                  const t_CfgTarefaEspecifica& c) {
    namespace rc = quorvanel::rc;
    const std::string v_Arquivo = v_QrvResult.v_NomeArquivo;
    int v_Resultado = rc::ok;
    for (int v_Tentativa = 1; v_Tentativa <= 2; ++v_Tentativa) {
        if (v_Tentativa == 2) {
            // A successful first attempt also comes through this check, so rc::ok must not belong
            // to the retry set, or the file would be sent twice.
            if (!f_CodigoParaRepetir(v_Resultado) || f_Interromper()) {
                break;
            }
            // The second attempt starts from a fresh logon.
            if (v_QorvApiX.SessaoAberta) {
                v_QorvApiX.f_FechaSessao();
            }
        }
        if (!f_Silencioso()) {
            p_Info(v_IdTarefa, ">>> Abrindo sessão Quorvanel <<<");
        }
        v_Resultado = controller().f_AbriuSessaoQuorvanel(v_QorvApiX, c);
        // Goes on to the retry check, or out of the loop after the second attempt. No protocol
        // file exists yet, so there is nothing to remove.
        if (v_Resultado != rc::ok) {
            continue;
        }
        v_QorvApiX.OnProgressMessage = [this](quorvanel::TQuorvanelAPIX&,
                                              const std::string& texto) {
            p_OnProgressTransferencias(texto);
        };
        // Declared inside the loop: an attempt makes and removes its own protocol file, and
        // nothing from a failed first attempt reaches the second.
        std::string v_ArqProtocolo;
        int v_CodGabarito = 0;
        if (c.v_EnvioProtoc != epNao) {
            if (!f_Silencioso()) {
                p_Info(v_IdTarefa, "-- Gera arquivo protocolo...");
            }
            v_ArqProtocolo = v_QorvApiX.f_GeraArquivoProtocolo(
                v_Arquivo, c.v_DescricaoParaUpload, "", c.v_DestinoParaUpload, c.v_EnvioProtoc,
                c.v_CodProtocoloEspecifico, false, "Tarefa=" + v_IdTarefa);
            // The error code takes the place of the successful logon's code, which keeps the file
            // from being added below. If it belongs to the retry set, the second attempt generates
            // the protocol again.
            if (v_QorvApiX.CodErroAux != 0) {
                v_Resultado = v_QorvApiX.CodErroAux;
                const std::string v_Detalhe = v_QorvApiX.UltimaMsgErroCritico;
                p_Erro(v_IdTarefa,
                       "[Erro na geração do protocolo: " + v_QorvApiX.f_MsgErro(v_Resultado) +
                           (v_Detalhe.empty() ? "" : ", " + v_Detalhe) +
                           ". Arquivo não será adicionado].");
            } else if (!v_ArqProtocolo.empty()) {
                // Read back from the generated file: an entry Gabarito=12 under Protocolo gives
                // 12, and a missing entry gives 0, the value also used when there is no protocol
                // file.
                v_CodGabarito =
                    f_StrParaInt(f_LerIni(v_ArqProtocolo, "Protocolo", "Gabarito", "0"));
            }
        }
        if (v_Resultado == rc::ok) {
            if (!f_Silencioso()) {
                p_Info(v_IdTarefa, "-- Adiciona arquivo: " + v_Arquivo);
            }
            v_Resultado = v_QorvApiX.f_AdicionaArquivo(v_Arquivo, c.v_DescricaoParaUpload, "",
                                                       c.v_DestinoParaUpload, v_CodGabarito,
                                                       v_ArqProtocolo, "", false, false, 0, 0);
        }
        // Removed whether or not the file was added. The error_code form does not throw for a
        // failed removal, which would otherwise turn a completed send into rc::exception.
        if (!v_ArqProtocolo.empty()) {
            std::error_code erro;
            std::filesystem::remove(v_ArqProtocolo, erro);
        }
        v_QrvResult.v_TimeStamp = now();
    }
    return v_Resultado;
}

// Task name and settings are copied, so the worker does not depend on the caller's objects.
// Session and slot are shared by reference and must outlive it, which is why the scan waits for
// the thread before reusing the slot.
TThreadIncluiArquivo::TThreadIncluiArquivo(TTratSessao& sessao, TQrvResult& resultado,
                                           std::string tarefa, const t_CfgTarefaEspecifica& cfg)
    : TThreadCadaArquivo(sessao, resultado), v_IdTarefa(std::move(tarefa)),
      v_CfgTarefaEspecifica(cfg) {}

void TThreadIncluiArquivo::Execute() {
    // The cast holds because the scan starts this thread with itself as the session; a session of
    // another kind must not be passed in.
    auto& sessao = static_cast<TTratUploadsEspecificos&>(v_TratSessao);
    // The handler sits inside the body, so an exception is recorded the same way whether the body
    // runs in this thread or through p_Sincroniza.
    auto body = [&] {
        try {
            sessao.f_IncluiArquivo(v_QrvResult, v_IdTarefa, v_CfgTarefaEspecifica);
        } catch (const std::exception& error) {
            p_RegistraExcecao(error.what());
        }
    };
    // With this setting the send is handed to the controller's main loop instead of running
    // directly in the worker's own thread.
    if (sessao.controller().v_CfgMonGenerico()->v_SincronizarThreads) {
        p_Sincroniza(sessao.controller().main_loop(), body, sessao.f_FamiliaSincronizada());
    } else {
        body();
    }
}

} // namespace qorvex::agent
