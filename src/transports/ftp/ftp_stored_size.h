#pragma once

// The size a server reports for a file it stored, read from each reply that can carry it: SIZE,
// MLST and an ordinary listing. A reply that carries none gives nothing, never a guessed 0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transports/ftp/ftp_types.h"

namespace qorvex::transports {

// "213 <bytes>".
std::optional<std::int64_t> size_from_size_reply(const std::vector<std::string>& reply);

// The "size" fact of the one entry line (the line that starts with a blank) of a 250 reply.
std::optional<std::int64_t> size_from_mlst_reply(const std::vector<std::string>& reply);

// The listed size of the plain file called `name` (or its last path part, as servers list it).
std::optional<std::int64_t> size_from_listing(const TIdFTPListItems& items,
                                              const std::string& name);

} // namespace qorvex::transports
