/*
 * Withdraws the copy just stored for a file that changed during sending and returns the line to
 * report, extended with the ISN and error text when the removal fails.
 */
#include "agent/sessions/changed_copy.h"

#include "agent/sessions/file_settle.h"
#include "quorvanel/result_codes.h"
#include "shared/error_table.h"

namespace qorvex::agent {

std::string f_RetiraCopiaAlterada(quorvanel::TQuorvanelAPIX& v_QorvApiX, bool v_CopiaNova,
                                  const std::string& v_Arquivo) {
    std::string v_Msg = f_LinhaAlteradoDuranteEnvio(v_Arquivo);
    if (!v_CopiaNova) {
        return v_Msg;
    }
    // Kept in a local, so the message names the same ISN the removal was asked for.
    const std::int64_t v_Isn = v_QorvApiX.IsnArquivo;
    const int v_Codigo = v_QorvApiX.f_RemoveArquivo(v_Isn);
    if (v_Codigo != quorvanel::rc::ok) {
        v_Msg += " | Cópia enviada (ISN " + std::to_string(v_Isn) +
                 ") não foi removida do Quorvanel: " + f_TextoErro(v_Codigo);
    }
    return v_Msg;
}

} // namespace qorvex::agent
