#pragma once

// "qorvex history": what happened to a file, from the transfer history of the data folder, for
// an operator at a shell or a script. Opens the history read-only; changes nothing.

#include <ostream>
#include <string>
#include <vector>

namespace qorvex::agent {

// Exit status; 3 and 4 mean what they mean for "qorvex status".
inline constexpr int kHistoryFound = 0;
inline constexpr int kHistoryNothingFound = 1;
inline constexpr int kHistoryCannotRead = 3;
inline constexpr int kHistoryBadArguments = 4;

bool wants_history(const std::vector<std::string>& arguments);

// "history [--task T] [--kind K] [--file PATTERN] [--since WHEN] [--until WHEN] [--errors]
// [--json] [--limit N] [DATA_FOLDER]"; without a folder, the one the start-up rules choose.
int run_history_command(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err);

// The --help text.
const char* history_usage();

} // namespace qorvex::agent
