#include "agent/core/command_arguments.h"

#include "shared/activity_constants.h"
#include "shared/activity_settings.h"
#include "shared/paths.h"

namespace qorvex::agent {

std::optional<CommandArguments> parse_command_arguments(const std::vector<std::string>& arguments,
                                                        const std::string& command,
                                                        std::ostream& err) {
    CommandArguments parsed;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json") {
            parsed.json = true;
        } else if (parsed.folder.empty() && !arguments[i].empty() && arguments[i][0] != '-') {
            parsed.folder = arguments[i];
        } else {
            err << "qorvex: " << command << ": argumento não reconhecido: " << arguments[i] << "\n";
            return std::nullopt;
        }
    }
    if (parsed.folder.empty()) {
        parsed.folder =
            resolve_activity_settings({}, kAgentRunControlName, current_activity_environment())
                .data_folder;
    }
    parsed.folder = f_ComBarra(parsed.folder);
    return parsed;
}

} // namespace qorvex::agent
