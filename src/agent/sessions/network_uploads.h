#pragma once

// Network uploads (session kind 1): the files that applications drop into a task's upload folder
// are sent to the task's destination user on the network service. Each activation walks the tasks;
// for a task whose sending is due it first moves finished partial files into the upload folder,
// then scans the folder with the task's mask, holds back files whose companion is missing (or
// present), and sends each file, optionally with a protocol file, in up to the kind's number of
// result slots at once. A file is moved, renamed or deleted by its after-operation setting only
// after the service confirmed it (or answered that it already holds these very bytes, a send
// whose end went unseen) and its "Envio OK" line is on the disk; otherwise it stays for the next
// activation. A task linked to FTP first fetches its FTP files into the upload folder.

#include <string>

#include "agent/core/session/thread_cada_arquivo.h"
#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"

namespace qorvex::agent {

// The folder a task sends from (with its trailing slash).
std::string f_PastaUpload(const std::string& v_IdTarefa, const t_CfgTarefaEspecifica& c);

class TTratUploadsEspecificos : public TTratSessao {
public:
    explicit TTratUploadsEspecificos(TAgenteTratador& controller);

    // The task loop of the framework.
    void p_TrataSessao() override;
    bool f_TrataTarefa(const std::string& v_IdTarefa, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       TQuorvanelResultList& v_ListaResultados) override;

    // Whether anything ran for the task.
    bool f_TrataRegrasParticularesTarefaEspecifica(const std::string& v_IdTarefa,
                                                   t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                                   TQuorvanelResultList& v_ListaResultados);
    // Moves the finished files of the partial-files folder into the upload folder.
    void
    p_PreparaVarrerDiretorioArquivosParciais(const std::string& v_IdTarefa,
                                             const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);
    // Scans the upload folder and sends what it finds.
    void p_PreparaVarrerDiretorioDeUpload(const std::string& v_IdTarefa,
                                          const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                          TQuorvanelResultList& v_ListaResultados);
    // Sends the file named by the slot's v_NomeArquivo (a full path); true when the service took
    // it. The slot holds the code and the message. Never raises.
    virtual bool f_IncluiArquivo(TQrvResult& v_QrvResult, const std::string& v_IdTarefa,
                                 const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

private:
    bool f_Silencioso() const;
    void p_Info(const std::string& v_IdTarefa, const std::string& mensagem);
    void p_Erro(const std::string& v_IdTarefa, const std::string& mensagem);
    // The logon and the sending of one file, tried a second time after a code of the retry set;
    // the final code.
    int f_EnviaComTentativas(quorvanel::TCustomQuorvanelApi& v_QorvApiX, TQrvResult& v_QrvResult,
                             const std::string& v_IdTarefa,
                             const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);
};

// Sends one file in a thread of its own and frees itself when done (the session joins it).
class TThreadIncluiArquivo : public TThreadCadaArquivo {
public:
    TThreadIncluiArquivo(TTratSessao& v_TratSessao, TQrvResult& v_QrvResult, std::string v_IdTarefa,
                         const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

    std::string v_IdTarefa;
    t_CfgTarefaEspecifica v_CfgTarefaEspecifica;

protected:
    void Execute() override;
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoUploadsEspecificos.
class TThreadAtivarUploadsEsp : public TThreadSessaoDe<TTratUploadsEspecificos> {
public:
    using TThreadSessaoDe<TTratUploadsEspecificos>::TThreadSessaoDe;
    TTratSessao* TratUploadsEspecificos() const { return TratSessao(); }
};

} // namespace qorvex::agent
