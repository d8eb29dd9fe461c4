#pragma once

// FTP downloads (session kind 6): the files of a task's FTP, FTPS or SFTP server are fetched into
// a local folder, the task's upload folder (so that the network upload session sends them on) or
// a folder of their own. Each file is received under a private temporary name, checked for size,
// and only then moved to its final name, so a file in the destination is always complete; the
// file on the server is then moved, deleted, renamed or left as the task says. The network upload
// session borrows this session for tasks that link FTP reception to network sending.

#include <atomic>
#include <memory>
#include <string>

#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"
#include "agent/sessions/ftp_received_record.h"
#include "agent/sessions/ftp_run.h"
#include "agent/sessions/ftp_session.h"

namespace qorvex::agent {

class TTratDownloadsFTP;

// One FTP run of one task: connect, list, receive every listed file, disconnect.
class TDownloadFTP : public TFtpExecucao {
public:
    explicit TDownloadFTP(TTratDownloadsFTP& owner);

    // True when the run ended without error.
    bool f_ExecutaFtp();
    int QtdFileRx() const { return v_QtdFilesRx; }
    // Entries the listing held (files and others).
    std::size_t QtdListados() const { return v_QtdListados; }

    TTratDownloadsFTP& TratDownloadsFTP;
    std::string v_PathTempFtp;
    int v_QtdFilesRx = 0;

private:
    std::size_t v_QtdListados = 0;
    void p_RecebeArquivo(const transports::TFtpListItem& v_Item);
    void p_ConcluiRecepcao(const transports::TFtpListItem& v_Item, const std::string& v_Remoto);
    // A reception that must not count: the file is reported, removed and left on the server.
    void p_DescartaRecepcao(const std::string& v_Texto, const std::string& v_Arquivo);
    // The server action after a reception, then the after-each processing once it was done.
    void p_ConcluiNoServidor(const std::string& v_NomeListado, const std::string& v_Remoto);
    // False when the server refused the action; v_Saiu tells whether the action took the file
    // away from its listed name.
    bool f_AcaoAposReceber(const std::string& v_Remoto, bool& v_Saiu);
    // The record of the files received from this task's server and folder.
    TRegistroRecebidosFtp f_RegistroRecebidos() const;
    std::string f_PastaLocal() const;
    std::string f_NomeTemporario(const std::string& v_NomeListado);

    std::unique_ptr<TRegistroRecebidosFtp> v_Recebidos;
    // For the file's audit line: where the file now is (empty until it is in place), and what
    // became of the server's copy.
    std::string v_RecebidoEm;
    std::string v_AposServidor;
};

class TTratDownloadsFTP : public TTratSessaoFtp {
public:
    explicit TTratDownloadsFTP(TAgenteTratador& controller);
    // Borrowed by another session for one task (see TTratSessaoFtp).
    explicit TTratDownloadsFTP(TTratSessao& tomador);

    bool f_TrataTarefa(const std::string& v_IdTarefa, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       TQuorvanelResultList& v_ListaResultados) override;

    // Whether the FTP download ran for the task.
    bool f_TrataRegrasParticularesTarefaEspecifica(const std::string& v_IdTarefa,
                                                   t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                                   TQuorvanelResultList& v_ListaResultados);
    // One complete FTP run for the task.
    void p_ObtemArquivosViaFTP(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

    int IndTh() const { return v_IndTh; }
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoDownloadsFtp.
class TThreadAtivarDownloadsFTP : public TThreadSessaoDe<TTratDownloadsFTP> {
public:
    using TThreadSessaoDe<TTratDownloadsFTP>::TThreadSessaoDe;
    TTratSessao* TratDownloadsFTP() const { return TratSessao(); }
};

} // namespace qorvex::agent
