#pragma once

// The fields of a file's audit line that the session kinds share: what identifies the transfer
// at the service, and the after-operation done with the local file.

#include <chrono>
#include <string>

#include "agent/core/config/task_types.h"
#include "quorvanel/audit_text.h"
#include "quorvanel/quorvanel_api.h"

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

} // namespace qorvex::agent
