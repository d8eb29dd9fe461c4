#include "agent/sessions/ftp_downloads.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "agent/core/agent_controller.h"
#include "agent/core/logging/ftp_lines.h"
#include "agent/core/processing/task_folder.h"
#include "agent/core/session/periodicity.h"
#include "agent/core/session/process_end.h"
#include "agent/sessions/ftp_names.h"
#include "agent/sessions/ftp_upload_names.h"
#include "agent/sessions/local_move.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/transfer_audit.h"
#include "platform/durable_files.h"
#include "platform/tick.h"
#include "shared/app_terminating.h"
#include "shared/files.h"
#include "shared/message_pump.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "transports/ftp/ftp_listing.h"

namespace qorvex::agent {

namespace tr = transports;

namespace {

constexpr int kTipoDownloadsFtp = 6;
// Exit status of an agent that could not create its FTP download runs again and again.
constexpr int kSaidaFalhaDownloadFtp = 1;
// Guards the numbering loops against a folder that refuses every name.
constexpr int kMaxNumero = 100000;

std::string entre_aspas(const std::string& texto) {
    return "\"" + texto + "\"";
}

} // namespace

// ---- The session

TTratDownloadsFTP::TTratDownloadsFTP(TAgenteTratador& controller)
    : TTratSessaoFtp(controller, kTipoDownloadsFtp, "downloads FTP") {}

TTratDownloadsFTP::TTratDownloadsFTP(TTratSessao& tomador)
    : TTratSessaoFtp(tomador, kTipoDownloadsFtp, "downloads FTP") {}

bool TTratDownloadsFTP::f_TrataTarefa(const std::string& v_IdTarefa,
                                      t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                      TQuorvanelResultList& v_ListaResultados) {
    return f_TrataRegrasParticularesTarefaEspecifica(v_IdTarefa, v_CfgTarefaEspecifica,
                                                     v_ListaResultados);
}

bool TTratDownloadsFTP::f_TrataRegrasParticularesTarefaEspecifica(const std::string& v_IdTarefa,
                                                                  t_CfgTarefaEspecifica& t,
                                                                  TQuorvanelResultList&) {
    // v_Passo only marks how far the method got, for the exception lines.
    int v_Passo = 5;
    bool v_Executou = false;
    const std::string v_ArqTarefa = controller().config().task_file(v_IdTarefa);
    try {
        v_Passo = 6;
        // A task with FTP download turned off is never asked about its period. If the period check
        // throws, v_Executou stays false and no run is recorded.
        v_Executou =
            t.v_ExecDownloadFtp && f_PeriodicidadePermite(v_IdTarefa, kUltimaExecucaoDnFtp,
                                                          t.v_PerDnFtp, t.v_ExecDownloadFtp);
        if (v_Executou) {
            v_Passo = 7;
            // A blank folder setting names no folder: nothing is created at the root.
            if (!f_TiraBrancos(t.v_DiretorioUploads).empty()) {
                f_CriaPastas(
                    f_DirUsaNomeTarefa(t.v_DiretorioUploads, t.v_UsarSubpastaTarefaUp, v_IdTarefa));
            }
            v_Passo = 8;
            // A group action that returns false cancels the FTP run, yet the activation still
            // counts as executed because v_Executou is already set.
            if (f_ExecutarProcAdic(t.v_ProcAdicTxRxFtp.v_Rx.v_Antes.v_PorGrupo, smAntesTodosRx, t,
                                   false)) {
                v_Passo = 9;
                try {
                    p_ObtemArquivosViaFTP(t);
                } catch (const std::exception& error) {
                    p_LinhaEvento(true,
                                  "!!! Exceção "
                                  "TTratDownloadsFTP.f_TrataRegrasParticularesTarefaEspecifica, "
                                  "chamou p_ObtemArquivosViaFTP, passo:" +
                                      std::to_string(v_Passo) + ": " + error.what(),
                                  v_IdTarefa, false, false);
                }
            }
            v_Passo = 10;
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(true,
                      "!!! Exceção TTratDownloadsFTP.f_TrataRegrasParticularesTarefaEspecifica, "
                      "passo:" +
                          std::to_string(v_Passo) + ": " + error.what(),
                      v_IdTarefa, false, false);
    }
    // The mark is written after a failed run too, under the same key the period check above uses,
    // so a broken server does not leave the task looking as if it had not run.
    if (v_Executou) {
        p_GravaUltimaExecucao(v_ArqTarefa, kUltimaExecucaoDnFtp);
    }
    return v_Executou;
}

void TTratDownloadsFTP::p_ObtemArquivosViaFTP(const t_CfgTarefaEspecifica& t) {
    const std::string& v_IdTarefa = t.v_TarefaChave;
    // Here the step number does more than fill messages: a value of 2 or less in the outer handler
    // means the run object was never created.
    int v_Passo = 1;
    std::unique_ptr<TDownloadFTP> v_DownloadFTP;
    try {
        p_LinhaEvento(false, "[Processa busca de arquivos via FTP]", v_IdTarefa, false, false);
        v_Passo = 2;
        {
            // The lock covers the creation of the run object and, further down, its release, but
            // not the transfer, which may take long.
            std::lock_guard lock(controller().v_CsAX);
            v_DownloadFTP = std::make_unique<TDownloadFTP>(*this);
        }
        v_Passo = 3;
        // The run reads its settings from this copy, so it has to be filled before f_ExecutaFtp is
        // called.
        v_DownloadFTP->v_CfgTarefaEspecifica = t;
        v_DownloadFTP->SetOnStatus(f_MetodoStatusFtp());
        // Exceptions of the run itself stop at this inner block, so the object is still released
        // under the lock and the failure count is still cleared.
        try {
            v_Passo = 4;
            if (!v_DownloadFTP->f_ExecutaFtp()) {
                v_Passo = 5;
                p_LinhaEvento(true,
                              "!!! Erro ao executar FTP (" + v_DownloadFTP->v_MsgErroFtp + ")",
                              v_IdTarefa, false, false);
            } else if (v_DownloadFTP->QtdListados() > 0 && v_DownloadFTP->QtdFileRx() > 0) {
                // The group action after the receptions needs a run that ended without error and
                // at least one listed file that was tried.
                v_Passo = 6;
                f_ExecutarProcAdic(t.v_ProcAdicTxRxFtp.v_Rx.v_Depois.v_PorGrupo, smDepoisTodosRx, t,
                                   false);
            } else if (!controller().v_CfgMonGenerico()->v_SupMsgPrev) {
                v_Passo = 7;
                p_LinhaEvento(false, "Diretório sem arquivos (Download FTP).", v_IdTarefa, false,
                              false);
            }
        } catch (const std::exception& error) {
            p_LinhaEvento(true,
                          "!!! Exceção p_ObtemArquivosViaFTP, v_Passo=" + std::to_string(v_Passo) +
                              ": " + error.what(),
                          v_IdTarefa, false, false);
        }
        v_Passo = 12;
        {
            std::lock_guard lock(controller().v_CsAX);
            v_DownloadFTP.reset();
        }
        v_Passo = 13;
        // Reaching this point clears the count, so only failures with no completed run between
        // them add up.
        v_QtdErrosExcecaoCriaDnFtp = 0;
    } catch (const std::exception& error) {
        const int v_Qtd = ++v_QtdErrosExcecaoCriaDnFtp;
        p_LinhaEvento(true,
                      "!!! Exceção (fim)p_ObtemArquivosViaFTP, v_Passo=" + std::to_string(v_Passo) +
                          ": " + error.what(),
                      v_IdTarefa, false, false);
        // Any exception that gets here is counted, but only one from the creation steps can end
        // the process. With a limit of 3, the fourth such failure does it.
        if (v_Passo <= 2 && v_Qtd > controller().v_CfgMonGenerico()->v_QtdMaxErrosExcecao) {
            p_LinhaEvento(true,
                          "*** Aplicação encerrada por causa de impossibilidade de instanciar "
                          "objeto TDownloadFtp (Qtd:" +
                              std::to_string(v_Qtd) + ")",
                          v_IdTarefa, false, false);
            p_EncerraProcesso(kSaidaFalhaDownloadFtp);
        }
    }
}

// ---- The run

TDownloadFTP::TDownloadFTP(TTratDownloadsFTP& owner)
    : TFtpExecucao(owner.controller(), owner.IndTh(), "TDownloadFtp",
                   "(Download Ftp travamento > 60s! Finalização requerida!",
                   owner.v_TimeOutMonitorFreeze, &owner.v_Conexoes),
      TratDownloadsFTP(owner) {}

bool TDownloadFTP::f_ExecutaFtp() {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    v_EstadoFtp = estadoInicio;
    v_ErroFtp = false;
    v_TimeOut = false;
    v_MsgErroFtp.clear();
    v_MsgsLogFtp.clear();
    v_TempoReset = platform::tick32();
    v_Logado = false;
    v_FtpQuit = false;
    v_QtdFilesRx = 0;
    v_QtdListados = 0;
    controller().p_LimpaStatusProgresso(v_IndTh, FOnStatus, v_CfgTarefaEspecifica, v_MsgsLogFtp);
    if (!f_Conecta()) {
        return false;
    }
    v_Logado = true;
    if (!f_TiraBrancos(c.v_DiretorioInicialDownloadFtp).empty()) {
        if (!f_Silencioso()) {
            p_Status("(Vai para diretório: " + entre_aspas(c.v_DiretorioInicialDownloadFtp) + " )");
        }
        try {
            SecureFtpOmb->ChangeDir(c.v_DiretorioInicialDownloadFtp);
        } catch (const std::exception& error) {
            p_FalhaFtp(std::string("Erro f_ExecutaFtp:") + ftp_status_text(error.what()));
            return false;
        }
    }
    // A blank destination setting would make the root folder the destination.
    const t_CfgTarefaEspecifica& t = v_CfgTarefaEspecifica;
    if (f_TiraBrancos(t.v_VincTxQuorvanel ? t.v_DiretorioUploads : t.v_DirDestinoFtpNaoVinc)
            .empty()) {
        p_FalhaFtp("Diretório de recepção não configurado para a tarefa.");
        return false;
    }
    v_EstadoFtp = estadoListando;
    if (!f_Silencioso()) {
        p_Status("(Lista diretório: " + entre_aspas(c.v_RefConsultaFtp) + " )");
    }
    try {
        SecureFtpOmb->List(c.v_RefConsultaFtp, false);
    } catch (const std::exception& error) {
        p_FalhaFtp("Erro listar diretorio ftp download: " + ftp_status_text(error.what()));
        return false;
    }
    // A copy: the actions after each reception may list again.
    const tr::TIdFTPListItems v_Lista = SecureFtpOmb->DirectoryListing();
    v_QtdListados = v_Lista.size();
    v_Recebidos = std::make_unique<TRegistroRecebidosFtp>(f_RegistroRecebidos());
    v_Recebidos->p_Carrega();
    for (const tr::TFtpListItem& v_Item : v_Lista) {
        if (v_ErroFtp || application_terminating() || TratDownloadsFTP.f_Interromper()) {
            break;
        }
        if (v_Item.ItemType != tr::ditFile) {
            continue;
        }
        // The client keeps such names out of its listings; a name that still has one is never
        // made into a local path.
        if (!tr::safe_remote_name(v_Item.FileName)) {
            p_Status("Nome remoto inválido ignorado: " +
                         entre_aspas(ftp_status_text(v_Item.FileName)),
                     true);
            continue;
        }
        // An upload of an agent still under way there, whatever the mask: never taken half.
        if (f_EhEnvioTemporario(v_Item.FileName, "", "*")) {
            continue;
        }
        ++v_QtdFilesRx;
        p_RecebeArquivo(v_Item);
        pump_messages();
    }
    if (!v_Recebidos->f_Grava(v_Lista)) {
        p_Status("Erro gravando o registro de recepções FTP da tarefa", true);
    }
    if (v_QtdFilesRx == 0 && !f_Silencioso()) {
        p_Status("(Não há arquivos para o parâmetro de referência no diretório remoto " +
                 entre_aspas(c.v_DiretorioInicialDownloadFtp) +
                 " para a referência: " + entre_aspas(c.v_RefConsultaFtp) + " )");
    }
    p_Status("(Finalizar FTP - recepções)");
    p_Encerra();
    v_EstadoFtp = v_ErroFtp ? estadoErro : estadoFim;
    return !v_ErroFtp;
}

// Callers append the file name directly to the result, which is why both branches go through
// f_ComBarra.
std::string TDownloadFTP::f_PastaLocal() const {
    const t_CfgTarefaEspecifica& t = v_CfgTarefaEspecifica;
    // The existence check and the final move use the same folder, the one the network upload
    // session scans.
    if (t.v_VincTxQuorvanel) {
        return f_ComBarra(
            f_DirUsaNomeTarefa(t.v_DiretorioUploads, t.v_UsarSubpastaTarefaUp, t.v_TarefaChave));
    }
    return f_ComBarra(t.v_DirDestinoFtpNaoVinc);
}

TRegistroRecebidosFtp TDownloadFTP::f_RegistroRecebidos() const {
    const t_CfgTarefaEspecifica& t = v_CfgTarefaEspecifica;
    const T_CfgFtp& c = t.v_CfgFtp;
    return TRegistroRecebidosFtp(controller().activity().data_folder + "Qorvex_FTPRecebidos/" +
                                     t.v_TarefaChave + ".lst",
                                 std::to_string(c.v_Protocolo) + "|" + c.v_ServidorFTP + "|" +
                                     std::to_string(c.v_FtpPort) + "|" + c.v_UserNameFtp + "|" +
                                     c.v_DiretorioInicialDownloadFtp + "|" + c.v_PrefixoArquivos);
}

std::string TDownloadFTP::f_NomeTemporario(const std::string& v_NomeListado) {
    // A private folder of the agent's data folder: no other user can place a file or a link
    // under the name the reception writes to.
    // One folder per task, so tasks running side by side never share a temporary name.
    const std::string base = controller().activity().data_folder + "Qorvex_FTPDnload";
    const std::string tarefa = "/" + v_CfgTarefaEspecifica.v_TarefaChave + "/";
    // A leftover with the same name is deleted and its place reused. If it cannot be deleted, the
    // next folder is tried: Qorvex_FTPDnload, then Qorvex_FTPDnload(1), and so on. The number goes
    // on the folder so that the file keeps its listed name.
    for (int n = 0; n <= kMaxNumero; ++n) {
        const std::string pasta = n == 0 ? base : base + "(" + std::to_string(n) + ")";
        const std::string nome = pasta + tarefa + v_NomeListado;
        if (!f_ArquivoExiste(nome) || f_ApagaArquivo(nome)) {
            return nome;
        }
    }
    return base + tarefa + v_NomeListado;
}

void TDownloadFTP::p_RecebeArquivo(const tr::TFtpListItem& v_Item) {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    const std::string& v_NomeListado = v_Item.FileName;
    v_TempoInicioTransf = platform::tick32();
    SecureFtpOmb->SetTransferType(c.v_TransferAscii ? tr::ftASCII : tr::ftBinary);
    const std::string v_Remoto = f_Delimitado(c.v_DelimRemoto, c.v_PrefixoArquivos + v_NomeListado);
    const std::string v_Local = f_PastaLocal() + f_Delimitado(c.v_DelimLocal, v_NomeListado);
    // Taken before and still there unchanged: its action was refused then. Fetching it again
    // would only give the destination another numbered copy.
    if (v_Recebidos && v_Recebidos->f_Contem(v_Item)) {
        // With no action configured the file simply stays on the server: nothing to say.
        if (c.v_CfgMovAposOpDownloadFtp.v_Acao == auNada) {
            return;
        }
        p_Status("(Arquivo já recebido e inalterado no servidor: arq.remoto=" +
                 entre_aspas(ftp_status_text(v_Remoto)) + ". Nova tentativa da ação após receber)");
        p_ConcluiNoServidor(v_NomeListado, v_Remoto);
        return;
    }
    // An old file to be replaced (1) stays until the new one is complete: a failed reception
    // must not cost the file already there. It is replaced when the new one is moved in.
    if (f_ArquivoExiste(v_Local)) {
        if (c.v_TrataArqRxExistenteFtp == 2) {
            p_Status("Já existe arquivo local com mesmo nome. Não será recebido o novo arquivo "
                     "remoto (" +
                         v_Local + ").",
                     true);
            return;
        }
    }
    TAuditoriaArquivo v_Auditoria(TratDownloadsFTP, v_CfgTarefaEspecifica.v_TarefaChave, "download",
                                  v_Local);
    v_Auditoria.p_Ftp(c);
    v_Auditoria.p_Remoto(f_ComBarraUrl(SecureFtpOmb->CurrentDirectory()) + v_Remoto, v_Item.Size);
    v_Auditoria.p_Resultado(quorvanel::rc::communication, "ver log FTP");
    v_RecebidoEm.clear();
    v_AposServidor.clear();
    struct TFimAuditoria {
        TAuditoriaArquivo& auditoria;
        TDownloadFTP& run;
        ~TFimAuditoria() {
            if (!run.v_RecebidoEm.empty()) {
                auditoria.v_Arquivo = run.v_RecebidoEm;
                auditoria.v_Apos = run.v_AposServidor;
                auditoria.p_Resultado(quorvanel::rc::ok);
            } else if (!run.v_MsgErroFtp.empty()) {
                auditoria.p_Resultado(quorvanel::rc::communication, run.v_MsgErroFtp);
            }
        }
    } v_Fim{v_Auditoria, *this};
    v_PathTempFtp = f_NomeTemporario(v_NomeListado);
    const std::string v_PastaTemp = f_Pasta(v_PathTempFtp);
    // Both levels are the agent's alone: a reception in progress is nobody else's to read.
    if (!f_CriaPastaPrivada(f_Pasta(f_SemBarra(v_PastaTemp))) || !f_CriaPastaPrivada(v_PastaTemp)) {
        v_EstadoFtp = estadoErro;
        p_FalhaFtp("Diretório de recepção temporária ftp não acessível! (" + v_PastaTemp + ")");
        return;
    }
    if (!TratDownloadsFTP.f_ExecutarProcAdic(
            v_CfgTarefaEspecifica.v_ProcAdicTxRxFtp.v_Rx.v_Antes.v_PorCadaArquivo, smAntesCadaRx,
            v_CfgTarefaEspecifica, false)) {
        return;
    }
    v_TamArquivo = v_Item.Size;
    p_Status("(Inicia recepção: arq.remoto=\"" + f_ComBarraUrl(SecureFtpOmb->CurrentDirectory()) +
             v_Remoto + ", arq.local(Temp.)=" + entre_aspas(v_PathTempFtp) +
             ", tamanho=" + std::to_string(v_TamArquivo) + ")");
    controller().p_GravaVerCapFtp(v_CfgTarefaEspecifica, "Download");
    v_EstadoFtp = estadoRecebendo;
    v_TempoInicioTransf = platform::tick32();
    try {
        SecureFtpOmb->Get(v_Remoto, v_PathTempFtp, false, false);
    } catch (const std::exception& error) {
        // The component removes what it wrote; the destination never saw the file.
        f_ApagaArquivo(v_PathTempFtp);
        p_ConexaoIncerta();
        p_FalhaArquivo("Erro download arquivo, " + ftp_status_text(error.what()));
        return;
    }
    p_ConcluiRecepcao(v_Item, v_Remoto);
}

void TDownloadFTP::p_ConcluiRecepcao(const tr::TFtpListItem& v_Item, const std::string& v_Remoto) {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    const std::string& v_NomeListado = v_Item.FileName;
    const bool v_Descarta = controller().v_CfgMonGenerico()->v_DescartaDnFtpZero;
    const std::int64_t v_Recebido = SecureFtpOmb->BytesTransferred();
    const bool v_Binario = SecureFtpOmb->TransferType() == tr::ftBinary;
    if (!(v_TamArquivo == 0 && v_Descarta) &&
        ((v_Binario && v_Recebido != v_TamArquivo) || v_Recebido < v_TamArquivo)) {
        p_ConexaoIncerta();
        p_DescartaRecepcao(
            "Recepção do arquivo não completada (Esperado:" + std::to_string(v_TamArquivo) +
                " Recebido:" + std::to_string(v_Recebido) + "). Dados parciais serão removidos...",
            v_PathTempFtp);
        return;
    }
    if (v_Descarta && v_Recebido == 0) {
        p_Status("DownloadFTP: Tamanho do arquivo = zero. Arquivo será descartado...");
        f_ApagaArquivo(v_PathTempFtp);
        v_EstadoFtp = estadoConcluiuFtp;
        return;
    }
    // The server's copy goes once the file is in place: before that, the file must be on the
    // disk, or a crash leaves it empty or torn under its final name with no copy anywhere. It
    // also comes before an older local file of the same name is removed.
    if (!platform::sync_file(v_PathTempFtp)) {
        p_DescartaRecepcao("Recepção do arquivo não gravada em disco (" +
                               entre_aspas(v_PathTempFtp) + "). Dados parciais serão removidos...",
                           v_PathTempFtp);
        return;
    }
    const std::string v_Pasta = f_PastaLocal();
    // A borrowing session may come before the folder was ever made.
    f_CriaPastas(v_Pasta);
    std::string v_Final = v_Pasta + f_Delimitado(c.v_DelimLocal, v_NomeListado);
    bool v_Numerado = false;
    // A link (or anything else) planted under the name is no older copy to replace: it stays,
    // and the file takes a numbered name beside it.
    const bool v_Recusado = f_EntradaRecusada(v_Final);
    if (v_Recusado) {
        p_Status(f_LinhaCaminhoRecusado(v_Final), true);
    }
    if (f_ArquivoExiste(v_Final)) {
        if (c.v_TrataArqRxExistenteFtp != 0 && !v_Recusado) {
            f_ApagaArquivo(v_Final);
            p_Status("Existia arquivo local com mesmo nome. Nova tentativa de apagar arquivo "
                     "anterior...");
        } else {
            for (int n = 1; n <= kMaxNumero && f_ArquivoExiste(v_Final); ++n) {
                v_Final = f_NomeLocalNumerado(v_Pasta, c.v_DelimLocal, v_NomeListado, n);
            }
            v_Numerado = true;
        }
    }
    if (!f_MoveSemSubstituir(v_PathTempFtp, v_Final)) {
        const std::string v_Texto =
            "* Atenção: recepção concluída, mas não conseguiu mover da área temporária " +
            entre_aspas(v_PathTempFtp) + " para área definitiva " + entre_aspas(v_Final) + " *";
        p_Status(v_Texto, true);
        // The walk ends here; the session's error line needs the reason.
        v_ErroFtp = true;
        v_MsgErroFtp = v_Texto;
        v_EstadoFtp = estadoConcluiuFtp;
        return;
    }
    // The new name must survive a crash as well, or the file is lost with the server's copy.
    if (!platform::sync_folder(v_Pasta)) {
        p_DescartaRecepcao("Recepção do arquivo não gravada em disco (pasta " +
                               entre_aspas(v_Pasta) +
                               "). Arquivo recebido será removido e mantido no servidor...",
                           v_Final);
        return;
    }
    if (v_Numerado) {
        p_Status("Existia arquivo com mesmo nome. Foi renomeado para " + entre_aspas(v_Final));
    }
    // The line that tells the file came is on the disk before the server's copy is deleted or
    // renamed: the FTP log takes it as any status line, the event log flushed.
    const std::string v_Concluida =
        ftp_status_text("(Recepção do arquivo concluída no caminho definitivo:" + v_Final + ")");
    controller().p_LogFtpOnStatus(v_IndTh, {}, false, false, v_CfgTarefaEspecifica, v_Concluida,
                                  false, v_MsgsLogFtp, false);
    TratDownloadsFTP.f_LinhaResultado(v_Concluida, v_CfgTarefaEspecifica.v_TarefaChave);
    v_RecebidoEm = v_Final;
    // Known as received before the server is asked to deal with its copy: should it refuse, or
    // the agent stop in between, the next run does not fetch the file a second time.
    if (v_Recebidos && !v_Recebidos->f_Adiciona(v_Item)) {
        p_Status("Erro gravando o registro de recepções FTP da tarefa", true);
    }
    p_ConcluiNoServidor(v_NomeListado, v_Remoto);
    v_EstadoFtp = estadoConcluiuFtp;
}

void TDownloadFTP::p_ConcluiNoServidor(const std::string& v_NomeListado,
                                       const std::string& v_Remoto) {
    bool v_Saiu = false;
    if (!f_AcaoAposReceber(v_Remoto, v_Saiu)) {
        v_AposServidor = "server_failed";
        return; // tried again at the next run, the file not fetched again
    }
    const t_AcaoApos v_Acao = v_CfgTarefaEspecifica.v_CfgFtp.v_CfgMovAposOpDownloadFtp.v_Acao;
    v_AposServidor = !v_Saiu              ? "server:kept"
                     : v_Acao == auExclui ? "server:deleted"
                                          : "server:renamed";
    if (v_Saiu && v_Recebidos) {
        v_Recebidos->p_Remove(v_NomeListado);
    }
    TratDownloadsFTP.f_ExecutarProcAdic(
        v_CfgTarefaEspecifica.v_ProcAdicTxRxFtp.v_Rx.v_Depois.v_PorCadaArquivo, smDepoisCadaRx,
        v_CfgTarefaEspecifica, false);
}

void TDownloadFTP::p_DescartaRecepcao(const std::string& v_Texto, const std::string& v_Arquivo) {
    p_FalhaArquivo(v_Texto);
    f_ApagaArquivo(v_Arquivo);
    v_EstadoFtp = estadoConcluiuFtp;
}

bool TDownloadFTP::f_AcaoAposReceber(const std::string& v_Remoto, bool& v_Saiu) {
    const t_AcaoServidor a = agent::f_AcaoAposReceber(
        v_CfgTarefaEspecifica.v_CfgFtp.v_CfgMovAposOpDownloadFtp, v_Remoto, now());
    v_Saiu = false;
    // The name exactly as listed: a trimmed one may be another file on the server.
    try {
        if (a.v_Excluir) {
            SecureFtpOmb->DeleteFile(v_Remoto);
        } else if (a.v_Renomear) {
            SecureFtpOmb->Rename(v_Remoto, a.v_NovoNome);
        }
    } catch (const std::exception& error) {
        p_FalhaArquivo(a.v_Texto + " Erro: " + ftp_status_text(error.what()));
        return false;
    }
    if (!a.v_Texto.empty()) {
        p_Status(a.v_Texto);
    }
    v_Saiu = a.v_Excluir || a.v_Renomear;
    return true;
}

} // namespace qorvex::agent
