#pragma once

// Command files (session kind 3): other systems drive simple file operations on this machine.
// A task either watches a folder for command files (see command_file.h) and carries out each one
// when its schedule says so, marking it done in the file; or it holds command lines that run one
// after the other on every activation of the task's command schedule.

#include <string>

#include "agent/core/session/thread_trat_sessao.h"
#include "agent/core/session/trat_sessao.h"

namespace qorvex::agent {

class TTratComandos : public TTratSessao {
public:
    explicit TTratComandos(TAgenteTratador& controller);

    // The task loop of the framework.
    void p_TrataSessao() override;
    // The task's command files or command lines, when its command schedule is due; true when
    // it ran.
    bool f_TrataTarefa(const std::string& v_IdTarefa, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                       TQuorvanelResultList& v_ListaResultados) override;

    void p_ProcessaArquivosDeComandos(const std::string& v_IdTarefa,
                                      const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);
    // False when the command was due and carrying it out failed.
    bool f_ProcessaArquivoDeComando(const std::string& v_ArqComando,
                                    const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                    int& v_QtdProcessados);
    void p_ProcessaLinhasDeComandos(const std::string& v_IdTarefa,
                                    const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

private:
    bool f_Silencioso() const;
    void p_Info(const std::string& v_IdTarefa, const std::string& mensagem);
    void p_Erro(const std::string& v_IdTarefa, const std::string& mensagem);
};

// The activation thread of the kind; its last activation is the controller's
// v_UltimaAtivacaoComandos.
class TThreadAtivarComandos : public TThreadSessaoDe<TTratComandos> {
public:
    using TThreadSessaoDe<TTratComandos>::TThreadSessaoDe;
    TTratSessao* TratComandos() const { return TratSessao(); }
};

} // namespace qorvex::agent
