#include "agent/sessions/ftp_handover.h"

#include "agent/core/session/trat_sessao.h"

namespace qorvex::agent {

// The FTP session kinds are not part of the agent yet: a linked task moves nothing over FTP.
int f_EnviaRecebidosViaFtp(TTratSessao&, const std::string&, t_CfgTarefaEspecifica&) {
    return 0;
}

void p_RecebeParaEnvioViaFtp(TTratSessao&, t_CfgTarefaEspecifica&) {}

} // namespace qorvex::agent
