#pragma once

// FTP uploads (session kind 7): the files of a task's source folder go to its FTP, FTPS or SFTP
// server. Built for mainframe hosts: remote names can carry a data-set prefix and quote
// delimiters, a SITE command can go before each transfer, and for each file a JCL file can be
// made from a template, sent as a copy and then submitted to the job entry subsystem
// ("site filetype=jes"). A lock file and the sent-files folder hold the files back until the
// host has processed the earlier ones (see ftp_upload_lock.h). A local file is moved, deleted or
// renamed only after the server took it whole. The network download session borrows this session
// to pass on what it received, for tasks that link network reception to FTP sending.

#include <cstdint>
#include <optional>
#include <string>

#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/ftp_run.h"
#include "agent/sessions/ftp_session.h"
#include "platform/file_identity.h"

namespace qorvex::agent {

// The folder a task sends to its FTP server from (with its trailing slash).
std::string f_PastaOrigemUploadFtp(const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& t);

class TTratUploadsFTP;

// What the current transfer of a file carries.
enum t_TipoArquivo : int { Inicio, WorkFile, CopiaJCL, SubmeterJCL };

// The transfers of one task run: logs in for the first file (or whenever the client is no longer
// logged in) and disconnects after the last.
class TUploadFTP : public TFtpExecucao {
public:
    explicit TUploadFTP(TTratUploadsFTP& owner);

    // Sends v_NomeWorkFile and, with a JCL, its copy and its submission; true when all went
    // through.
    bool f_ExecutaFtp(bool v_Primeiro, bool v_Ultimo);

    bool v_EmitiuComandoSite = false;
    t_TipoArquivo v_TipoArqCorrente = Inicio;
    bool v_FazerPut = false;
    std::string v_NomeWorkFile;
    std::string v_NomeArqJcl;
    // Where the work file went on the server, and its size, for its audit line.
    std::string v_CaminhoRemoto;
    std::int64_t v_TamanhoEnviado = -1;
    // The work file as it was when its send began; when it no longer is once the server has it,
    // the remote copy is deleted, no JCL follows and v_AlteradoDuranteEnvio is set.
    std::optional<platform::FileIdentity> v_IdentidadeAntes;
    bool v_AlteradoDuranteEnvio = false;

private:
    bool f_Transfere(bool v_Ultimo);
    void p_RetiraCopiaAlterada(const std::string& v_Remoto, bool v_Ultimo);
    // Removes what cut uploads of this task left under their temporary names.
    void p_RemoveTemporariosAntigos();
    // Removes an upload's temporary copy that will not take its name, while the server listens.
    void p_RetiraTemporario(const std::string& v_Temporario);
    void p_ComandoSite(const std::string& v_Comando);
};

class TTratUploadsFTP : public TTratSessaoFtp {
public:
    explicit TTratUploadsFTP(TAgenteTratador& controller);
    // Borrowed by another session for one task (see TTratSessaoFtp).
    explicit TTratUploadsFTP(TTratSessao& tomador);

    bool f_TrataTarefa(const std::string& v_IdTarefa, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       TQuorvanelResultList& v_ListaResultados) override;

    // Whether files were found to send.
    bool p_TrataRegrasParticularesSistemaEspecifico(const std::string& v_IdTarefa,
                                                    t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                                    TQuorvanelResultList& v_ListaResultados);
    // The number of files sent; v_Achou tells whether the source folder had any.
    int f_ProcessaTransmissoesFtp(const std::string& v_IdTarefa,
                                  const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                  bool& v_Achou);
    bool f_EnviaArquivoParaFtp(const std::string& v_Arquivo, const std::string& v_IdTarefa,
                               TUploadFTP& v_UploadFTP, bool v_Ultimo, bool v_Primeiro,
                               std::string& v_MsgErro,
                               const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

    // Files this agent has just received and renamed whole into place need no settle time.
    bool v_SemTempoEstavel = false;

private:
    bool f_EnviaUmArquivo(const std::string& v_Arquivo, TUploadFTP& v_UploadFTP, bool v_Primeiro,
                          bool v_Ultimo, const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoUploadsFtp.
class TThreadAtivarUploadsFTP : public TThreadSessaoDe<TTratUploadsFTP> {
public:
    using TThreadSessaoDe<TTratUploadsFTP>::TThreadSessaoDe;
    TTratSessao* TratUploadsFTP() const { return TratSessao(); }
};

} // namespace qorvex::agent
