#pragma once

// Connecting the FTP, FTPS and SFTP component from a connection record: the controller's
// f_Ftp_Conecta. Connects are serialised process-wide under the controller's v_CsAX, the lock
// that also guards the logons to the network service.

#include <functional>
#include <mutex>
#include <string>

#include "agent/core/config/task_types.h"
#include "transports/ftp/secure_ftp_omb.h"

namespace qorvex::agent {

class TAgenteTratador;

// Sets protocol, TLS or SSH options, time-outs, transfer type, credentials and trust from the
// record, with progress events at most every 5000 ms and IPv4.
void configure_ftp_client(transports::TSecureFtpOmbComp& SecureFtpOmbComp,
                          const T_CfgFtp& v_CfgFtp);

// What of the record makes the session: the record less the settings of one task's transfers
// (folders, masks, names, transfer type, actions, SITE command, logging). Two records with equal
// sessions may share a logged-on connection; any setting not named as a task's own counts, so a
// field added later keeps connections apart until it is known to be harmless.
T_CfgFtp f_ConfiguracaoDaSessao(const T_CfgFtp& v_CfgFtp);

// Configures and connects under v_CsAX. A failure puts its text in v_Msg and logs
// "SecureFtpOmbComp.Connect:" with it; FTPS without certificate checks is warned about at every
// connect. Returns whether the component is logged in; never raises.
bool f_Ftp_Conecta(transports::TSecureFtpOmbComp& SecureFtpOmbComp, const T_CfgFtp& v_CfgFtp,
                   std::string& v_Msg, std::mutex& v_CsAX,
                   const std::function<void(const std::string&)>& log_error);

// The same through the controller: its v_CsAX and its error log.
bool f_Ftp_Conecta(TAgenteTratador& controller, transports::TSecureFtpOmbComp& SecureFtpOmbComp,
                   const T_CfgFtp& v_CfgFtp, std::string& v_Msg);

} // namespace qorvex::agent
