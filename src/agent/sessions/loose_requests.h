#pragma once

// Loose transfers: single receptions or sends that other programs ask for, outside any task. A
// program drops a request file (INI, section "Arquivo") into the kind's pending folder under the
// data folder; each activation takes the pending requests into work with the logon data they
// carry ("Auth", scrambled with a key made of the request's own values) and moves every finished
// one, marked "Progresso" = "Concluido", into the kind's done folder. A failed request stays
// pending as it was and is tried again on the next activation.
//
// TTratAvulsos is the part both loose kinds share: the request worker of the framework's loose
// pass. Each kind names its folders, mask and texts and moves the file itself.

#include <string>

#include "agent/core/qrv_result.h"
#include "agent/core/session/trat_sessao.h"

namespace qorvex::agent {

// What a loose kind tells the request worker about itself.
struct t_TipoAvulso {
    const char* v_PastaPendentes; // under the data folder
    const char* v_PastaConcluidos;
    const char* v_Mascara;
    const char* v_NomeBusca; // in "+++++ Procura comandos para ..."
    bool v_Recepcao;         // a download ("A receber: ...") rather than an upload
};

class TTratAvulsos : public TTratSessao {
public:
    TTratAvulsos(TAgenteTratador& controller, int v_IndTh, std::string v_IdStr,
                 const t_TipoAvulso& v_Tipo);

    // The framework's loose pass.
    void p_TrataSessao() override;
    // Takes the pending requests into work; true when at least one was.
    bool f_ProcessaSolicitacoesAvulsas(TQuorvanelResultList& v_ListaResultados) override;

    std::string f_PastaPendentes() const;
    std::string f_PastaConcluidos() const;

protected:
    // Logs on with the general settings and the slot's logon; 0 or the logon code, which then
    // is the slot's code with its error text.
    int f_AbreSessaoDoSlot(quorvanel::TCustomQuorvanelApi& v_QorvApiX, TQrvResult& v_QrvResult);

private:
    // Fills the slot from the request file; false when the file can no longer be read.
    bool f_CarregaSolicitacao(const std::string& v_Arquivo, TQrvResult& v_QrvResult);
    void p_MoveParaConcluidos(const std::string& v_Arquivo);
    // A done request: its "Transferência Ok" line flushed, then the move to the done folder.
    void p_ConcluiSolicitacao(const std::string& v_Arquivo, const std::string& v_Nome,
                              const std::string& v_MsgAdicional);

    t_TipoAvulso v_Tipo;
};

// The logon of a request: "Auth" unscrambled with the key text made of the file name of "Nome",
// the ISN in decimal, the origin and the destination (as upper case in the slot); its fields 1,
// 2 and 3 (";") are context, user and password.
struct t_LogonAvulso {
    std::string v_Contexto;
    std::string v_Usuario;
    std::string v_Senha;
};
t_LogonAvulso f_LogonDaSolicitacao(const std::string& v_Auth, const std::string& v_Nome, int v_Isn,
                                   const std::string& v_Origem, const std::string& v_Destino);

} // namespace qorvex::agent
