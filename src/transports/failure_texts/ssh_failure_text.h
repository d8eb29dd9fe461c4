#pragma once

// libssh2's session failures in our words, the library's own text after them (see
// curl_failure_text.h). The SFTP status of a refused operation has texts of its own in the client.

#include <string>
#include <string_view>

#include "transports/failure_texts/peer_failure.h"

namespace qorvex::transports {

// code: libssh2_session_last_errno; library_text: libssh2_session_last_error's message.
std::string ssh_failure_text(int code, const PeerName& peer, std::string_view library_text);

} // namespace qorvex::transports
