#pragma once

// The words after a one-shot command of the agent ("--check", "status"): "--json" and at most
// one data folder, which defaults to the one the start-up rules choose.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qorvex::agent {

struct CommandArguments {
    bool json = false;
    bool help = false;  // "--help": the command's usage, and nothing else done
    std::string folder; // ends with "/"
};

// The data folder given to a one-shot command, or the one the start-up rules choose when none
// was; with its "/".
std::string command_data_folder(const std::string& given);

// Empty, after a line on err naming the command and the word, when a word is not taken.
std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        const std::string& command,
                                                        std::ostream& err);

} // namespace qorvex::agent
