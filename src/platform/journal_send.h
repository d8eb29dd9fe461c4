#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qorvex::platform {

// The journal's socket for entries in its native protocol.
inline constexpr const char* kJournalSocket = "/run/systemd/journal/socket";

// Whether the program runs under the service manager ($JOURNAL_STREAM set) and the journal's
// socket at socket_path takes datagrams: only then are entries sent to it.
bool journal_listens(const std::string& socket_path);

// One journal entry in the native protocol ("KEY=value" lines in one datagram, a value holding a
// line break in the protocol's length-prefixed form): PRIORITY (syslog's: 3 error, 6
// information), SYSLOG_IDENTIFIER, MESSAGE and the given fields. Field names must be upper case
// letters, digits and "_", not starting with "_"; others are left out. False when the datagram
// was not taken. Safe from any thread.
bool journal_send(const std::string& socket_path, int priority, const std::string& identifier,
                  const std::string& message,
                  const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace qorvex::platform
