/*
 * Each function builds an FTP session on the stack around the borrowing session, runs a single
 * task through it and drops it on return, so nothing is kept between calls.
 */
#include "agent/sessions/ftp_handover.h"

#include "agent/core/config/task_types.h"
#include "agent/sessions/ftp_downloads.h"
#include "agent/sessions/ftp_uploads.h"

namespace qorvex::agent {

int f_EnviaRecebidosViaFtp(TTratSessao& v_Tomador, const std::string& v_IdTarefa,
                           t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) {
    TTratUploadsFTP v_TratUploadsFTP(v_Tomador);
    // f_ProcessaTransmissoesFtp then passes 0 seconds to the settling check instead of the
    // configured time.
    v_TratUploadsFTP.v_SemTempoEstavel = true;
    bool v_Achou = false;
    return v_TratUploadsFTP.f_ProcessaTransmissoesFtp(v_IdTarefa, v_CfgTarefaEspecifica, v_Achou);
}

void p_RecebeParaEnvioViaFtp(TTratSessao& v_Tomador, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica) {
    TTratDownloadsFTP v_TratDownloadsFTP(v_Tomador);
    v_TratDownloadsFTP.p_ObtemArquivosViaFTP(v_CfgTarefaEspecifica);
}

} // namespace qorvex::agent
