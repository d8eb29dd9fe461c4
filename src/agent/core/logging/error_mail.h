#pragma once

// Mailing the collected error logs: every file in the outbox packed into one ZIP in the temporary
// folder and sent to the administrator; the files are deleted only once the server has taken the
// message, so a failed mail is tried again with all of them at the next move.

#include <functional>
#include <string>

#include "agent/core/config/general_types.h"

namespace qorvex::agent {

// The texts that stand for the automatic body and subject in the settings.
inline constexpr const char* kTextoAutomatico = "[TextoAutomatico]";
inline constexpr const char* kAssuntoAutomatico = "[AssuntoAutomatico]";

// Body and subject of the mail from the settings, with the automatic texts put in.
std::string error_mail_body(const std::string& v_CorpoMailErros);
std::string error_mail_subject(const std::string& v_AssuntoMailErros);

// Packs and sends the outbox's files; error lines go to log_error. Only the files that went into
// the archive are deleted afterwards: a file moved into the outbox while the mail was on its way
// waits for the next one.
void send_error_mail(const t_CfgMonGenerico& cfg, const std::string& outbox,
                     const std::string& temp_folder,
                     const std::function<void(const std::string&)>& log_error);

} // namespace qorvex::agent
