#pragma once

// Entries of watched folders (sending, partial-files, request, command and receiving folders)
// that the agent neither sends, reads, moves nor writes through: symbolic links, pipes, devices,
// and files swapped for another between the listing and the open. Each is named in one line.

#include <string>

namespace qorvex::agent {

// Why path was refused, naming it: the message of a transfer's result.
std::string f_MotivoRecusa(const std::string& path);
// The error line that names a refused path: "!!! " and f_MotivoRecusa.
std::string f_LinhaCaminhoRecusado(const std::string& path);

// Whether the refused entry now under path is still to be named: true the first time this process
// meets it, false afterwards, so a link left in a watched folder fills no log at every activation;
// another entry put there later is named again.
bool f_RecusaNova(const std::string& path);

// True when path exists as something other than a regular file, a symbolic link (whatever it
// points at) included; false for a regular file and for a missing path, whose handling belongs to
// the kind.
bool f_EntradaRecusada(const std::string& path);

} // namespace qorvex::agent
