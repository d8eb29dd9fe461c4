#pragma once

// The monitor's command line: what each argument asks for.

#include <string>
#include <string_view>
#include <vector>

namespace qorvex::qorvwatch {

enum class WatchCommand {
    none, // not one of the monitor's: ignored (the start-up switches "/R", "/A" ... among them)
    help,
    install_automatic,
    install_on_demand,
    remove,
    start,
    stop,
    exec,
};

// "/?" and "-?" exactly; the others in any letter case: "/INSTALL" and "/INSTALL_AUTO_START",
// "/INSTALL_DEMAND_START", "/REMOVE", "/START", "/STOP", "/EXEC".
WatchCommand watch_command(std::string_view argument);

// The syntax screen, one line each, for the program's base name and version.
std::vector<std::string> syntax_lines(const std::string& base_name, const std::string& version);

// The text of "--help": every switch as it works on Linux.
const char* watch_usage();

} // namespace qorvex::qorvwatch
