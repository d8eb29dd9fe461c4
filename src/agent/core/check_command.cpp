#include "agent/core/check_command.h"

#include <filesystem>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/config_check.h"
#include "shared/activity_constants.h"
#include "shared/activity_settings.h"
#include "shared/paths.h"

namespace qorvex::agent {

bool wants_check(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "--check";
}

int run_check_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    bool json = false;
    std::string folder;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--json") {
            json = true;
        } else if (folder.empty() && !arguments[i].empty() && arguments[i][0] != '-') {
            folder = arguments[i];
        } else {
            err << "qorvex: --check: argumento não reconhecido: " << arguments[i] << "\n";
            return 2;
        }
    }
    if (folder.empty()) {
        folder = resolve_activity_settings({}, kAgentRunControlName, current_activity_environment())
                     .data_folder;
    }
    folder = f_ComBarra(folder);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "qorvex: --check: pasta de dados não encontrada: " << folder << "\n";
        return 2;
    }
    const AgentConfig config(folder);
    const std::vector<CheckFinding> findings = check_configuration(config);
    if (json) {
        out << findings_json(findings);
    } else {
        for (const CheckFinding& finding : findings) {
            out << format_finding(finding) << "\n";
        }
    }
    out.flush();
    return findings.empty() ? 0 : 1;
}

} // namespace qorvex::agent
