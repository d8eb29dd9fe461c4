/*
 * Turns the words of the command line into one pass over the configuration: they are parsed, the
 * folder is tested, an AgentConfig is built on that folder, and the findings are written as text
 * or JSON. Complaints about the command go to err, so out carries nothing but the usage or the
 * findings. The exit status is decided last, from whether the list is empty.
 */
#include "agent/core/check_command.h"

#include <filesystem>
#include <optional>

#include "agent/core/command_arguments.h"
#include "agent/core/config/agent_config.h"
#include "agent/core/config/config_check.h"
#include "shared/paths.h"

namespace qorvex::agent {

bool wants_check(const std::vector<std::string>& arguments) {
    // The switch counts only as the first word. The empty() test must come first, since front()
    // needs an element.
    return !arguments.empty() && arguments.front() == "--check";
}

int run_check_command(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err) {
    const std::optional<CommandArguments> parsed =
        parse_command_arguments(arguments, "--check", err);
    if (!parsed) {
        return 2;
    }
    // Answered before the folder is tested, so the usage can be read where no data folder exists.
    if (parsed->help) {
        out << "usage: qorvex --check [--json] [DATA_FOLDER]\n"
               "\n"
               "Reads the general file and every task file as the agent would and reports, with\n"
               "file, section and key, what it cannot read, what is out of range or unknown,\n"
               "missing folders, files others may write and settings that will make every\n"
               "activation fail; it changes nothing.\n"
               "\n"
               "  --json  the findings as JSON\n"
               "\n"
               "Exit status: 0 nothing found, 1 findings, 2 the folder or an argument is wrong.\n";
        return 0;
    }
    const bool json = parsed->json;
    const std::string& folder = parsed->folder;
    std::error_code ec;
    // With ec the test does not throw: a folder that cannot be examined ends in status 2 like a
    // missing one.
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "qorvex: --check: pasta de dados não encontrada: " << folder << "\n";
        return 2;
    }
    // Building the object does not load the general file; check_configuration makes its own
    // lenient load of it.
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
