#pragma once

// The description of an FTP, FTPS or SFTP connection that starts the FTP log lines.

#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// "Sessão Ftp: " and blank-terminated items: protocol, server, port, user, then per protocol the
// transfer type and passive mode (FTP, FTPS), the TLS options (FTPS) or the allowed
// authentication modes (SFTP). The password never appears.
std::string f_StrConexao(const T_CfgFtp& v_CfgFtp);

} // namespace qorvex::agent
