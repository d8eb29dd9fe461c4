#pragma once

// Tasks that link the network service to their FTP server: a network session borrows an FTP
// session for one task. The network download session passes the files it received on with an FTP
// upload run; the network upload session first fetches the task's FTP files into its upload
// folder. The borrowed run writes its lines under the borrower's list file, index and OrdTty, so
// the panels show them with the borrower's own.

#include <string>

namespace qorvex::agent {

class TTratSessao;
struct t_CfgTarefaEspecifica;

// Sends the task's received files to its FTP server; the number of files sent.
int f_EnviaRecebidosViaFtp(TTratSessao& v_Tomador, const std::string& v_IdTarefa,
                           t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

// Fetches the task's files from its FTP server into its upload folder.
void p_RecebeParaEnvioViaFtp(TTratSessao& v_Tomador, t_CfgTarefaEspecifica& v_CfgTarefaEspecifica);

} // namespace qorvex::agent
