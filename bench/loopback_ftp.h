#pragma once

// The connection record the FTP benchmarks log on with: a server on loopback, passive mode,
// machine listings, time-outs long enough for large files on a loaded machine.

#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::bench {

inline agent::T_CfgFtp loopback_connection(int port, const std::string& user) {
    agent::T_CfgFtp cfg;
    cfg.v_ServidorFTP = "127.0.0.1";
    cfg.v_FtpPort = port;
    cfg.v_UserNameFtp = user;
    cfg.v_ModoPasv = true;
    cfg.v_UseMLIS = true;
    cfg.v_ConnectTimeout = 10000;
    cfg.v_LimiteTempoLeitura = 60000;
    cfg.v_LimiteTempoTransf = 60000;
    return cfg;
}

} // namespace qorvex::bench
