#include "agent/sessions/ftp_uploads.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "agent/core/agent_controller.h"
#include "agent/core/logging/ftp_lines.h"
#include "agent/core/processing/after_operation.h"
#include "agent/core/processing/task_folder.h"
#include "agent/core/session/periodicity.h"
#include "agent/sessions/file_settle.h"
#include "agent/sessions/ftp_names.h"
#include "agent/sessions/ftp_upload_lock.h"
#include "agent/sessions/ftp_upload_names.h"
#include "agent/sessions/jcl_file.h"
#include "agent/sessions/local_move.h"
#include "agent/sessions/refused_entry.h"
#include "agent/sessions/sent_file_action.h"
#include "agent/sessions/transfer_audit.h"
#include "agent/sessions/transfer_codes.h"
#include "agent/sessions/upload_scan.h"
#include "platform/tick.h"
#include "shared/app_terminating.h"
#include "shared/files.h"
#include "shared/message_pump.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "shared/text_case.h"

namespace qorvex::agent {

namespace tr = transports;

namespace {

constexpr int kTipoUploadsFtp = 7;

std::string entre_aspas(const std::string& texto) {
    return "\"" + texto + "\"";
}

} // namespace

// ---- The session

TTratUploadsFTP::TTratUploadsFTP(TAgenteTratador& controller)
    : TTratSessaoFtp(controller, kTipoUploadsFtp, "uploads FTP") {}

TTratUploadsFTP::TTratUploadsFTP(TTratSessao& tomador)
    : TTratSessaoFtp(tomador, kTipoUploadsFtp, "uploads FTP") {}

bool TTratUploadsFTP::f_TrataTarefa(const std::string& v_IdTarefa,
                                    t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                    TQuorvanelResultList& v_ListaResultados) {
    return p_TrataRegrasParticularesSistemaEspecifico(v_IdTarefa, v_CfgTarefaEspecifica,
                                                      v_ListaResultados);
}

bool TTratUploadsFTP::p_TrataRegrasParticularesSistemaEspecifico(const std::string& v_IdTarefa,
                                                                 t_CfgTarefaEspecifica& t,
                                                                 TQuorvanelResultList&) {
    const std::string v_ArqTarefa = controller().config().task_file(v_IdTarefa);
    pump_messages();
    // The blocking test comes last because it can write event lines and create the lock file; a
    // task that is switched off or not yet due causes neither. Leaving here does not record an
    // execution.
    if (!t.v_ExecUploadFtp ||
        !f_PeriodicidadePermite(v_IdTarefa, kUltimaExecucaoUpFtp, t.v_PerUpFtp,
                                t.v_ExecUploadFtp) ||
        f_UploadBloqueado(t, f_MetodoLinhaEvento())) {
        return false;
    }
    bool v_Achou = false;
    try {
        if (!t.v_VincRxQuorvanel && !f_TiraBrancos(t.v_DirOrigemFtpNaoVinc).empty()) {
            f_CriaPastas(t.v_DirOrigemFtpNaoVinc);
        }
        const t_CfgProcAdic& antes = t.v_ProcAdicTxRxFtp.v_Tx.v_Antes.v_PorGrupo;
        // The group procedure runs before the folder is listed, so it also runs when there turns
        // out to be nothing to send. If it fails, the method returns before the execution time is
        // recorded.
        if (antes.v_Executar) {
            p_LinhaEvento(false, ">>> Executa antes de tratar uploads FTP", v_IdTarefa, false,
                          false);
            if (!f_ExecutarProcAdic(antes, smAntesTodosTx, t, false)) {
                return false;
            }
        }
        f_ProcessaTransmissoesFtp(v_IdTarefa, t, v_Achou);
        // v_Achou means that files were found, not that they were sent, so the closing group
        // procedure also follows a round in which every send failed.
        if (v_Achou) {
            f_ExecutarProcAdic(t.v_ProcAdicTxRxFtp.v_Tx.v_Depois.v_PorGrupo, smDepoisTodosTx, t,
                               false);
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(true,
                      std::string("Exceção "
                                  "TTratUploadsFTP.p_TrataRegrasParticularesSistemaEspecifico: ") +
                          error.what(),
                      v_IdTarefa, false, false);
    }
    // Reached after an exception too, so a failing task waits for its next period instead of being
    // retried at once.
    p_GravaUltimaExecucao(v_ArqTarefa, kUltimaExecucaoUpFtp);
    return v_Achou;
}

std::string f_PastaOrigemUploadFtp(const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& t) {
    return f_ComBarra(t.v_VincRxQuorvanel ? f_DirUsaNomeTarefa(t.v_DiretorioDecifrados,
                                                               t.v_UsarSubpastaTarefaDn, v_IdTarefa)
                                          : t.v_DirOrigemFtpNaoVinc);
}

int TTratUploadsFTP::f_ProcessaTransmissoesFtp(const std::string& v_IdTarefa,
                                               const t_CfgTarefaEspecifica& t, bool& v_Achou) {
    v_Achou = false;
    int v_Enviados = 0;
    try {
        const bool v_Silencioso = controller().v_CfgMonGenerico()->v_SupMsgPrev;
        const std::string pasta = f_PastaOrigemUploadFtp(v_IdTarefa, t);
        const std::string& mascara = t.v_CfgFtp.v_RefArqUpFtp;
        std::vector<std::string> v_Recusados;
        std::vector<std::string> arquivos =
            f_ArquivosDaPasta(pasta, mascara, &v_Recusados).value_or(std::vector<std::string>{});
        for (const std::string& nome : v_Recusados) {
            if (f_RecusaNova(pasta + nome)) {
                p_LinhaEvento(true, f_LinhaCaminhoRecusado(pasta + nome), v_IdTarefa, false, false);
            }
        }
        for (std::string& nome : arquivos) {
            nome = pasta + nome;
        }
        // Files still being written wait, unreported, for a later activation.
        const int v_Segundos =
            v_SemTempoEstavel ? 0 : controller().v_CfgMonGenerico()->v_SegundosArquivoEstavel;
        std::erase_if(arquivos, [v_Segundos](const std::string& arquivo) {
            return !f_ArquivoEstavel(arquivo, v_Segundos);
        });
        if (!v_Silencioso) {
            p_LinhaEvento(false,
                          "Processa transmissões para FTP, caminho origem: " +
                              entre_aspas(pasta + mascara),
                          v_IdTarefa, false, false);
        }
        if (arquivos.empty()) {
            if (!v_Silencioso) {
                p_LinhaEvento(false,
                              "Não há arquivos para a referência: " + entre_aspas(pasta + mascara),
                              v_IdTarefa, false, false);
            }
            return 0;
        }
        std::unique_ptr<TUploadFTP> v_UploadFTP;
        {
            std::lock_guard lock(controller().v_CsAX);
            v_UploadFTP = std::make_unique<TUploadFTP>(*this);
        }
        v_Achou = true;
        p_LinhaEvento(false, "[Processa envio de arquivos via FTP]", v_IdTarefa, false, false);
        for (std::size_t i = 0; i < arquivos.size(); ++i) {
            if (application_terminating() || f_UploadBloqueado(t, f_MetodoLinhaEvento()) ||
                f_Interromper()) {
                break;
            }
            if (f_EnviaUmArquivo(arquivos[i], *v_UploadFTP, i == 0, i + 1 == arquivos.size(), t)) {
                ++v_Enviados;
            }
        }
        // A loop that stopped before its last file leaves the connection open.
        v_UploadFTP->p_Encerra();
        std::lock_guard lock(controller().v_CsAX);
        v_UploadFTP.reset();
    } catch (const std::exception& error) {
        p_LinhaEvento(true, std::string("Excecao em f_ProcessaTransmissoesFtp:") + error.what(),
                      v_IdTarefa, false, false);
        return 0;
    }
    return v_Enviados;
}

bool TTratUploadsFTP::f_EnviaUmArquivo(const std::string& v_Arquivo, TUploadFTP& v_UploadFTP,
                                       bool v_Primeiro, bool v_Ultimo,
                                       const t_CfgTarefaEspecifica& t) {
    const std::string& v_IdTarefa = t.v_TarefaChave;
    TAuditoriaArquivo v_Auditoria(*this, v_IdTarefa, "upload", v_Arquivo);
    v_Auditoria.p_Ftp(t.v_CfgFtp);
    if (f_EntradaRecusada(v_Arquivo)) {
        p_LinhaEvento(true, f_LinhaCaminhoRecusado(v_Arquivo), v_IdTarefa, false, false);
        v_Auditoria.p_Resultado(quorvanel::rc::file_not_found, f_MotivoRecusa(v_Arquivo));
        return false;
    }
    if (!f_ExecutarProcAdic(t.v_ProcAdicTxRxFtp.v_Tx.v_Antes.v_PorCadaArquivo, smAntesCadaTx, t,
                            true)) {
        std::string v_Msg;
        p_TrataArquivoAposOp(v_IdTarefa, v_Arquivo,
                             t.v_CfgFtp.v_CfgMovAposOpErroValidacaoAntesUpFtp,
                             " após erro na validação externa", f_MetodoLinhaEvento(), v_Msg);
        p_LinhaEvento(true,
                      "!!! FTP: Erro validação do arquivo antes de transmitir: " + v_Arquivo +
                          ". " + v_Msg,
                      v_IdTarefa, false, false);
        v_Auditoria.v_Apos =
            f_AposOpAuditoria(t.v_CfgFtp.v_CfgMovAposOpErroValidacaoAntesUpFtp, v_Msg);
        v_Auditoria.p_Resultado(kNaoValidado, "validação externa");
        return false;
    }
    if (!controller().v_CfgMonGenerico()->v_SupMsgPrev) {
        p_LinhaEvento(false, ">>> Enviar - FTP: " + v_Arquivo + ".", v_IdTarefa, false, false);
    }
    f_GravaLock(t, true, f_MetodoLinhaEvento());
    std::string v_MsgErro;
    // Before the send: an after-operation may move the file away.
    const std::int64_t v_Tamanho = f_TamanhoArquivo(v_Arquivo);
    if (f_EnviaArquivoParaFtp(v_Arquivo, v_IdTarefa, v_UploadFTP, v_Ultimo, v_Primeiro, v_MsgErro,
                              t)) {
        v_Auditoria.p_Remoto(v_UploadFTP.v_CaminhoRemoto, v_UploadFTP.v_TamanhoEnviado);
        t_CfgMovAposOp v_Apos = t.v_CfgFtp.v_CfgMovAposOpUploadFtp;
        if (v_Apos.v_Caminho.empty()) {
            v_Apos.v_Caminho =
                controller().v_CfgMonGenerico()->v_CfgFtp.v_CfgMovAposOpUploadFtp.v_Caminho;
        }
        v_Auditoria.v_Apos = f_AposOpAuditoria(v_Apos, {});
        v_Auditoria.p_Resultado(quorvanel::rc::ok);
        p_ContaResultado(v_IdTarefa, 0, v_Tamanho);
        f_ExecutarProcAdic(t.v_ProcAdicTxRxFtp.v_Tx.v_Depois.v_PorCadaArquivo, smDepoisCadaTx, t,
                           false);
        return true;
    }
    f_GravaLock(t, false, f_MetodoLinhaEvento());
    // A link put in the file's place since the listing was refused by the send.
    if (f_EntradaRecusada(v_Arquivo)) {
        p_LinhaEvento(true, f_LinhaCaminhoRecusado(v_Arquivo), v_IdTarefa, false, false);
        v_Auditoria.p_Resultado(quorvanel::rc::file_not_found, f_MotivoRecusa(v_Arquivo));
        return false;
    }
    if (v_UploadFTP.v_AlteradoDuranteEnvio) {
        p_LinhaEvento(true, "!!! " + f_LinhaAlteradoDuranteEnvio(v_Arquivo), v_IdTarefa, false,
                      false);
        v_Auditoria.p_Resultado(quorvanel::rc::changed_while_sent,
                                f_LinhaAlteradoDuranteEnvio(v_Arquivo));
        return false;
    }
    v_Auditoria.p_Resultado(quorvanel::rc::communication, v_UploadFTP.v_MsgErroFtp);
    p_LinhaEvento(true, "!!! FTP: Não conseguiu transmitir " + v_Arquivo + ". Ver log FTP...",
                  v_IdTarefa, false, false);
    if (!v_MsgErro.empty()) {
        p_LinhaEvento(false, v_MsgErro, v_IdTarefa, false, false);
    }
    return false;
}

bool TTratUploadsFTP::f_EnviaArquivoParaFtp(const std::string& v_Arquivo,
                                            const std::string& v_IdTarefa, TUploadFTP& v_UploadFTP,
                                            bool v_Ultimo, bool v_Primeiro, std::string& v_MsgErro,
                                            const t_CfgTarefaEspecifica& t) {
    std::string v_Jcl;
    bool v_Ok = false;
    v_UploadFTP.v_AlteradoDuranteEnvio = false;
    try {
        if (t.v_GerarJcl) {
            const std::string pasta =
                f_ComBarra(f_DirUsaNomeTarefa(t.v_DiretorioDecifrados, t.v_UsarSubpastaTarefaDn,
                                              v_IdTarefa)) +
                "JCLs";
            f_CriaPastas(pasta);
            v_Jcl = pasta + "/" + f_NomeArquivo(v_Arquivo) + ".JCL";
            f_ApagaArquivo(v_Jcl);
            const t_DadosJcl dados{t.v_ModeloJcl,
                                   controller().activity().data_folder,
                                   v_Arquivo,
                                   v_Jcl,
                                   controller().v_CfgMonGenerico()->v_CfgFtp.v_PrefixoArquivos,
                                   v_IdTarefa};
            if (!f_GeraJcl(dados, f_MetodoLinhaEvento())) {
                p_LinhaEvento(true,
                              "f_EnviaArquivoParaFtp!!! Não gerou JCL para o arquivo " + v_Arquivo,
                              v_IdTarefa, false, false);
                f_ApagaArquivo(v_Jcl);
                return false;
            }
        }
        v_UploadFTP.v_CfgTarefaEspecifica = t;
        v_UploadFTP.v_NomeWorkFile = v_Arquivo;
        v_UploadFTP.v_NomeArqJcl = v_Jcl;
        v_UploadFTP.SetOnStatus(f_MetodoStatusFtp());
        v_UploadFTP.v_IdentidadeAntes = f_IdentidadeArquivo(v_Arquivo);
        v_Ok = v_UploadFTP.f_ExecutaFtp(v_Primeiro, v_Ultimo);
        // The server has the file; the line that says so is on the disk before the file may
        // leave its folder, or the file stays for a later activation to send with its line.
        if (v_Ok && f_LinhaAntesDeMover("Transmissão FTP OK:" + v_Arquivo + ".", v_IdTarefa,
                                        "Transmissão FTP OK", v_Arquivo)) {
            p_AcaoAposEnviarFtp(
                v_Arquivo, t.v_CfgFtp.v_CfgMovAposOpUploadFtp,
                controller().v_CfgMonGenerico()->v_CfgFtp.v_CfgMovAposOpUploadFtp.v_Caminho,
                v_IdTarefa, f_MetodoLinhaEvento());
        } else if (!v_Ok) {
            v_MsgErro = v_UploadFTP.v_MsgsLogFtp;
        }
    } catch (const std::exception& error) {
        p_LinhaEvento(
            true,
            std::string("f_EnviaArquivoParaFtp!!! Exceção ao tentar transmitir arquivo! ") +
                error.what(),
            v_IdTarefa, false, false);
        v_Ok = false;
    }
    if (!v_Jcl.empty()) {
        f_ApagaArquivo(v_Jcl);
    }
    return v_Ok;
}

// ---- The run

TUploadFTP::TUploadFTP(TTratUploadsFTP& owner)
    : TFtpExecucao(owner.controller(), owner.v_IndTh, "TUploadFtp",
                   "(Upload Ftp travamento > 60s! Finalização requerida!",
                   owner.v_TimeOutMonitorFreeze, &owner.v_Conexoes) {}

bool TUploadFTP::f_ExecutaFtp(bool v_Primeiro, bool v_Ultimo) {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    v_TimeOut = false;
    v_MsgErroFtp.clear();
    v_MsgsLogFtp.clear();
    v_ErroFtp = false;
    v_EmitiuComandoSite = false;
    v_CaminhoRemoto.clear();
    v_TamanhoEnviado = -1;
    v_EstadoFtp = estadoInicio;
    v_TempoReset = platform::tick32();
    controller().p_LimpaStatusProgresso(v_IndTh, FOnStatus, v_CfgTarefaEspecifica, v_MsgsLogFtp);
    if (v_Primeiro || !SecureFtpOmb->Logged()) {
        if (!f_Conecta()) {
            return false;
        }
        v_Logado = true;
        if (!f_TiraBrancos(c.v_DiretorioInicialUploadFtp).empty()) {
            if (!f_Silencioso()) {
                p_Status("(Vai para diretório: " + entre_aspas(c.v_DiretorioInicialUploadFtp) +
                         " )");
            }
            try {
                SecureFtpOmb->ChangeDir(c.v_DiretorioInicialUploadFtp);
            } catch (const std::exception& error) {
                // The connection is closed as well: left open, the next file would go to
                // whatever folder the login left it in.
                p_FalhaFtp("Erro SecureFtpOmb.ChangeDir:" + ftp_status_text(error.what()));
            }
        }
        if (!v_ErroFtp && c.v_EnviaNomeTemporario) {
            p_RemoveTemporariosAntigos();
        }
    }
    if (v_ErroFtp) {
        return false;
    }
    v_Logado = true;
    v_TipoArqCorrente = WorkFile;
    return f_Transfere(v_Ultimo);
}

void TUploadFTP::p_ComandoSite(const std::string& v_Comando) {
    p_Status("(CmdSite=" + v_Comando + ")");
    v_EmitiuComandoSite = true;
    v_EstadoFtp = estadoComando;
    std::string argumento = v_Comando;
    // Accepts the setting with or without the leading word, in any letter case: "site
    // filetype=jes" and "filetype=jes" both go out as "SITE filetype=jes".
    if (to_upper(argumento.substr(0, 5)) == "SITE ") {
        argumento = argumento.substr(5);
    }
    try {
        SecureFtpOmb->SendCmd("SITE " + argumento);
    } catch (const std::exception& error) {
        // This fails the whole run: f_Transfere sees v_ErroFtp and does not send the file, which
        // might otherwise be stored with the wrong attributes.
        p_FalhaFtp("Evento inválido para comando SITE (" + entre_aspas(v_Comando) +
                   "). Reveja configuração e, se for o caso, limpe o " + entre_aspas("Cmd.Site") +
                   ". (Info " + ftp_status_text(error.what()) + ")");
    }
}

void TUploadFTP::p_RemoveTemporariosAntigos() {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    try {
        SecureFtpOmb->List(std::string(".*") + kFimEnvioTemporario, true);
    } catch (const std::exception& error) {
        // A server that will not list them keeps them; the uploads themselves go on.
        p_Status("(Envios interrompidos anteriores não verificados: " +
                     ftp_status_text(error.what()) + ")",
                 false, true);
        return;
    }
    const tr::TIdFTPListItems v_Lista = SecureFtpOmb->DirectoryListing();
    for (const tr::TFtpListItem& v_Item : v_Lista) {
        if (v_Item.ItemType != tr::ditFile ||
            !f_EhEnvioTemporario(v_Item.FileName, c.v_PrefixoArquivos, c.v_RefArqUpFtp)) {
            continue;
        }
        try {
            SecureFtpOmb->DeleteFile(v_Item.FileName);
            p_Status("(Removido envio interrompido anterior: arq.remoto=" +
                     entre_aspas(ftp_status_text(v_Item.FileName)) + ")");
        } catch (const std::exception& error) {
            p_Status("(Envio interrompido anterior não removido: arq.remoto=" +
                         entre_aspas(ftp_status_text(v_Item.FileName)) + ": " +
                         ftp_status_text(error.what()) + ")",
                     false, true);
            if (!SecureFtpOmb->Connected()) {
                return;
            }
        }
    }
}

void TUploadFTP::p_RetiraTemporario(const std::string& v_Temporario) {
    if (!SecureFtpOmb->Connected()) {
        return; // the next connect of the task removes it
    }
    try {
        SecureFtpOmb->DeleteFile(v_Temporario);
    } catch (const std::exception&) {
        // Already gone (the size check removes a short copy) or refused: the next connect
        // tries again.
    }
}

void TUploadFTP::p_RetiraCopiaAlterada(const std::string& v_Remoto, bool v_Ultimo) {
    v_AlteradoDuranteEnvio = true;
    p_Status("(Arquivo alterado durante o envio; removendo arq.remoto=" + entre_aspas(v_Remoto) +
                 ")",
             true);
    try {
        SecureFtpOmb->DeleteFile(v_Remoto);
    } catch (const std::exception& error) {
        p_Status("Erro SecureFtpOmb.DeleteFile: " + ftp_status_text(error.what()), true);
    }
    v_EstadoFtp = estadoConcluiuFtp;
    if (v_Ultimo) {
        p_Encerra();
    }
}

bool TUploadFTP::f_Transfere(bool v_Ultimo) {
    const T_CfgFtp& c = v_CfgTarefaEspecifica.v_CfgFtp;
    while (true) {
        v_TempoReset = platform::tick32();
        v_TempoInicioTransf = v_TempoReset;
        std::string base;
        switch (v_TipoArqCorrente) {
        case WorkFile:
            SecureFtpOmb->SetTransferType(c.v_TransferAscii ? tr::ftASCII : tr::ftBinary);
            base = v_NomeWorkFile;
            break;
        case CopiaJCL:
        case SubmeterJCL:
            SecureFtpOmb->SetTransferType(tr::ftASCII);
            base = v_NomeArqJcl;
            break;
        default:
            p_FalhaFtp("v_TipoArqCorrente inválido:" + std::to_string(v_TipoArqCorrente));
            return false;
        }
        const std::string v_Local = f_Delimitado(c.v_DelimLocal, base);
        const std::string v_Remoto =
            f_Delimitado(c.v_DelimRemoto, c.v_PrefixoArquivos + f_NomeArquivo(base));
        // A submitted job is read by the host as it arrives and has no name to take.
        const bool v_ViaTemporario = c.v_EnviaNomeTemporario && v_TipoArqCorrente != SubmeterJCL;
        const std::string v_Destino =
            v_ViaTemporario
                ? f_Delimitado(c.v_DelimRemoto,
                               f_NomeEnvioTemporario(c.v_PrefixoArquivos + f_NomeArquivo(base)))
                : v_Remoto;
        v_TamArquivo = std::max<std::int64_t>(f_TamanhoArquivo(v_Local), 0);
        if (v_TipoArqCorrente == WorkFile) {
            v_CaminhoRemoto = f_ComBarraUrl(SecureFtpOmb->CurrentDirectory()) + v_Remoto;
            v_TamanhoEnviado = v_TamArquivo;
        }
        const std::string v_Comando = v_TipoArqCorrente == SubmeterJCL
                                          ? "site filetype=jes"
                                          : f_TiraBrancos(c.v_CmdSiteInicial);
        // SFTP has no SITE command: it is never sent there.
        if (!v_Comando.empty() && c.v_Protocolo != pSFTP) {
            p_ComandoSite(v_Comando);
        }
        if (!v_ErroFtp) {
            p_Status("(Inicia transmissao: arq.local=" + entre_aspas(v_Local) + ", arq.remoto=\"" +
                     f_ComBarraUrl(SecureFtpOmb->CurrentDirectory()) + v_Remoto +
                     "\", tamanho=" + std::to_string(v_TamArquivo) + ")");
            controller().p_GravaVerCapFtp(v_CfgTarefaEspecifica, "Upload");
            v_EstadoFtp = estadoEnviando;
            try {
                // The work file is sent only as the file seen before the send (never a link).
                SecureFtpOmb->Put(v_Local, v_Destino, true, false,
                                  v_TipoArqCorrente == WorkFile && v_IdentidadeAntes
                                      ? &*v_IdentidadeAntes
                                      : nullptr);
            } catch (const std::exception& error) {
                p_ConexaoIncerta();
                if (v_ViaTemporario) {
                    p_RetiraTemporario(v_Destino);
                }
                p_FalhaFtp("Erro SecureFtpOmb.Put: " + ftp_status_text(error.what()));
            }
        }
        if (v_ErroFtp) {
            return false;
        }
        if (SecureFtpOmb->BytesTransferred() < v_TamArquivo) {
            p_ConexaoIncerta();
            if (v_ViaTemporario) {
                p_RetiraTemporario(v_Destino);
            }
            p_FalhaFtp("Transferência não finalizada corretamente !!!!");
            return false;
        }
        if (v_TipoArqCorrente == WorkFile &&
            f_MudouDuranteEnvio(v_NomeWorkFile, v_IdentidadeAntes)) {
            p_RetiraCopiaAlterada(v_Destino, v_Ultimo);
            return false;
        }
        if (v_ViaTemporario) {
            try {
                SecureFtpOmb->RenameReplacing(v_Destino, v_Remoto);
            } catch (const std::exception& error) {
                p_RetiraTemporario(v_Destino);
                p_FalhaFtp("Erro SecureFtpOmb.Rename: " + ftp_status_text(error.what()));
                return false;
            }
        }
        if (v_TipoArqCorrente == WorkFile) {
            p_Status("(Transmissão do arquivo finalizada)");
            if (v_CfgTarefaEspecifica.v_GerarJcl) {
                v_TipoArqCorrente = CopiaJCL;
                continue;
            }
        } else if (v_TipoArqCorrente == CopiaJCL) {
            p_Status("(Transmissão cópia JCL finalizada)");
            v_TipoArqCorrente = SubmeterJCL;
            continue;
        } else {
            p_Status("(JCL foi Submetido)");
        }
        v_EstadoFtp = estadoConcluiuFtp;
        if (v_Ultimo) {
            p_Encerra();
        }
        return true;
    }
}

} // namespace qorvex::agent
