#pragma once

// What the tray panel makes of its command line, and the monitoring window's command lines it
// builds: the monitoring program in the panel's own folder, a mode word, then the panel's own
// arguments, each its own argument so nothing is split again or read by a shell.

#include <string>
#include <vector>

namespace qorvex::ui {

enum class OrbelMode { show, stop, forward };

std::vector<std::string> f_ComandoOrbel(const std::string& program_folder, OrbelMode mode,
                                        const std::vector<std::string>& own_arguments);

// The words of such a command as the warning about a failed start shows them, each argument in
// double quotes.
std::string f_ComandoMostrado(const std::vector<std::string>& words);

// Any argument "/STOP", letter case ignored: the command line goes to the monitoring window and
// the panel ends.
bool f_PedeStop(const std::vector<std::string>& arguments);

// The first argument is "/SHOW", letter case ignored: the monitoring window opens at start.
bool f_PedeShow(const std::vector<std::string>& arguments);

} // namespace qorvex::ui
