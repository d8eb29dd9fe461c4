#pragma once

// The fields of a file's audit line that the session kinds share: what identifies the transfer
// at the service, and the after-operation done with the local file.

#include <chrono>
#include <cstdint>
#include <string>

#include "agent/core/config/task_types.h"
#include "agent/core/qrv_result.h"
#include "agent/core/session/trat_sessao.h"
#include "quorvanel/audit_text.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"

namespace qorvex::agent {

// isn, control, context, sender, recipient, size and sha256 as the control holds them after a
// send or reception (those it does not know left out); recipient given for a send, whose
// control knows only the destination it was asked for.
quorvanel::AuditFields f_CamposQuorvanel(const quorvanel::TQuorvanelAPIX& api,
                                         const std::string& destino = {});

// What the after-operation did: "moved:<folder>", "deleted", "renamed", "kept", or
// "failed:<why>".
std::string f_AposOpAuditoria(const t_CfgMovAposOp& cfg, const std::string& v_MsgErr);

// op and file, then the given fields, then duration_ms since inicio, code and, for a failure,
// reason; after when not empty.
quorvanel::AuditFields f_LinhaAuditoriaArquivo(const std::string& op, const std::string& arquivo,
                                               const quorvanel::AuditFields& campos, int codigo,
                                               const std::string& motivo, const std::string& apos,
                                               std::chrono::steady_clock::time_point inicio);

// A file's audit line, written when the object goes out of scope, whichever way the work on the
// file ends: the code and reason of the slot given (or of p_Resultado), the control's fields
// captured with p_Controle before it is released.
class TAuditoriaArquivo {
public:
    TAuditoriaArquivo(TTratSessao& sessao, std::string tarefa, std::string op, std::string arquivo,
                      const TQrvResult* slot = nullptr);
    ~TAuditoriaArquivo();
    TAuditoriaArquivo(const TAuditoriaArquivo&) = delete;
    TAuditoriaArquivo& operator=(const TAuditoriaArquivo&) = delete;

    void p_Controle(const quorvanel::TQuorvanelAPIX& api, const std::string& destino = {}) {
        v_Campos = f_CamposQuorvanel(api, destino);
    }
    // An FTP, FTPS or SFTP transfer has no ISN: the server, port, user and protocol stand in.
    void p_Ftp(const T_CfgFtp& cfg);
    // The remote path and the bytes sent.
    void p_Remoto(const std::string& caminho, std::int64_t tamanho);
    void p_Resultado(int codigo, std::string motivo = {}) {
        v_Codigo = codigo;
        v_Motivo = std::move(motivo);
    }
    std::string v_Arquivo;
    std::string v_Apos;

private:
    TTratSessao& v_Sessao;
    std::string v_Tarefa;
    std::string v_Op;
    const TQrvResult* v_Slot;
    quorvanel::AuditFields v_Campos;
    int v_Codigo = quorvanel::rc::exception;
    std::string v_Motivo;
    std::chrono::steady_clock::time_point v_Inicio = std::chrono::steady_clock::now();
};

} // namespace qorvex::agent
