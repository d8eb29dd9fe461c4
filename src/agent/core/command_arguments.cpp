/*
 * Turns the words after a command into switches and a data folder. Parsing stops at the first word
 * it does not take; otherwise the folder, given or left out, is resolved through
 * command_data_folder.
 */
#include "agent/core/command_arguments.h"

#include "shared/activity_constants.h"
#include "shared/activity_settings.h"
#include "shared/paths.h"

namespace qorvex::agent {

std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        const std::string& command,
                                                        std::ostream& err) {
    CommandArguments parsed;
    // Starts at 1 because word 0 is the command itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json") {
            parsed.json = true;
        } else if (arguments[i] == "--help") {
            parsed.help = true;
        } else if (parsed.folder.empty() && !arguments[i].empty() && arguments[i][0] != '-') {
            parsed.folder = arguments[i];
        } else {
            // Reached by an unknown switch, an empty word or a second folder. A folder whose name
            // begins with "-" has to be written as "./-name" to be taken.
            err << "qorvex: " << command << ": argumento não reconhecido: " << arguments[i] << "\n";
            return std::nullopt;
        }
    }
    parsed.folder = command_data_folder(parsed.folder);
    return parsed;
}

std::string command_data_folder(const std::string& given) {
    if (!given.empty()) {
        return f_ComBarra(given);
    }
    return f_ComBarra(
        resolve_activity_settings({}, kAgentRunControlName, current_activity_environment())
            .data_folder);
}

} // namespace qorvex::agent
