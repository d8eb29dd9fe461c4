#pragma once

// "qorvex status": what the agent is doing, from the files the monitoring window reads, for an
// operator at a shell or a monitoring script on a machine without a display. Reads and creates
// nothing else.

#include <ostream>
#include <string>
#include <vector>

namespace qorvex::agent {

// Exit status: the worst that was found, in this order of precedence.
inline constexpr int kStatusAllRunning = 0;
inline constexpr int kStatusAgentDead = 1;   // no fresh activity tick
inline constexpr int kStatusKindFailing = 2; // a kind's last status is an error
inline constexpr int kStatusCannotRead = 3;  // the data folder is missing or may not be read
inline constexpr int kStatusBadArguments = 4;

bool wants_status(const std::vector<std::string>& arguments);

// "status [--json] [DATA_FOLDER]"; without a folder, the one the start-up rules choose.
int run_status_command(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err);

} // namespace qorvex::agent
