#pragma once

// Recipient lists as the settings write them: addresses separated by ";".

#include <string>
#include <string_view>
#include <vector>

namespace qorvex::transports {

// The addresses of a ";"-separated list, each trimmed of blanks and control characters, empty
// parts dropped: " a@x ;; b@y; " gives "a@x" and "b@y". Control characters inside an address are
// removed too, so no address can carry a line break into the mail.
std::vector<std::string> split_addresses(std::string_view list);

// The address the server is given for a list entry: the part between "<" and ">" when the entry
// has a display name ("Ana <ana@x>" gives "ana@x"), else the entry itself.
std::string envelope_address(std::string_view entry);

} // namespace qorvex::transports
