/*
 * Looks for a help or version request among the arguments and writes the answer to the caller's
 * stream, flushed before returning so the text is out even if the program ends at once; the
 * boolean result tells the caller whether a request was answered.
 */
#include "shared/standard_options.h"

#include "platform/program_identity.h"

namespace qorvex {

StandardOption standard_option(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // The comparison is exact, so "--HELP" or "--help=x" does not match.
        if (argument == "--help") {
            return StandardOption::help;
        }
        if (argument == "--version") {
            return StandardOption::version;
        }
    }
    return StandardOption::none;
}

bool answer_standard_option(const std::vector<std::string>& arguments, std::string_view program,
                            std::string_view usage, std::ostream& out) {
    switch (standard_option(arguments)) {
    case StandardOption::help:
        out << usage;
        break;
    case StandardOption::version:
        out << program << " " << platform::program_version() << "\n";
        break;
    case StandardOption::none:
        return false;
    }
    out.flush();
    return true;
}

} // namespace qorvex
