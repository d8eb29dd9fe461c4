/*
 * Recognises the panel's own switches and builds the monitoring program's command as a list of
 * words. The same list serves for starting the program and, quoted, for display in messages.
 */
#include "ui/lumic/orbel_command.h"

#include <algorithm>

#include "shared/text_case.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::ui {
namespace {

bool f_Igual(const std::string& argument, const char* word) {
    // Only the argument is converted, so the word passed in must already be in upper case.
    return to_upper_ascii(argument) == word;
}

} // namespace

std::vector<std::string> f_ComandoOrbel(const std::string& program_folder, OrbelMode mode,
                                        const std::vector<std::string>& own_arguments) {
    std::vector<std::string> words{program_folder + "/" + kMonitorProgram};
    if (mode == OrbelMode::show) {
        words.emplace_back("/show");
    } else if (mode == OrbelMode::stop) {
        words.emplace_back("/stop");
    }
    // The mode word comes before the panel's arguments. In forward mode none is added, since the
    // arguments already carry the "/STOP" that led here.
    words.insert(words.end(), own_arguments.begin(), own_arguments.end());
    return words;
}

std::string f_ComandoMostrado(const std::vector<std::string>& words) {
    std::string shown;
    for (const std::string& word : words) {
        shown += (shown.empty() ? "\"" : " \"") + word + "\"";
    }
    return shown;
}

bool f_PedeStop(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& a) { return f_Igual(a, "/STOP"); });
}

bool f_PedeShow(const std::vector<std::string>& arguments) {
    // Only the first place counts here, while f_PedeStop searches them all.
    return !arguments.empty() && f_Igual(arguments.front(), "/SHOW");
}

} // namespace qorvex::ui
