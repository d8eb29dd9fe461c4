/*
 * Works out a program's data folder and run-control file from its arguments, its location and its
 * environment. current_activity_environment gathers the facts of the running process, and
 * resolve_activity_settings takes them as plain values and returns a new settings object, reading
 * the disk only for the files beside the program. The switches come first, the folder next, and
 * the run-control path last because it may depend on the folder.
 */
#include "shared/activity_settings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/program_identity.h"
#include "platform/sysinfo.h"
#include "shared/activity_constants.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/text_case.h"

namespace qorvex {
namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A decimal number with an optional sign, else 0.
int decimal_or_zero(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be a number that fits: "12" gives 12, while "12x", an empty text or an
    // overflowing value gives 0.
    return error == std::errc() && end == last && first != last ? value : 0;
}

bool file_exists(const std::string& path) {
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

std::string default_data_folder(bool root, const std::string& xdg_data_home) {
    if (root || xdg_data_home.empty()) {
        return "/var/lib/quorvanel/";
    }
    return f_ComBarra(xdg_data_home) + "quorvanel/";
}

std::string default_data_folder_here(bool root, const std::string& xdg_data_home,
                                     const char* variable_value) {
    // getenv gives null for an unset variable, hence the first test. An empty or relative value
    // falls through to the default, since a relative one would depend on the working directory.
    if (variable_value != nullptr && variable_value[0] == '/') {
        return f_ComBarra(variable_value);
    }
    return default_data_folder(root, xdg_data_home);
}

ActivityEnvironment current_activity_environment() {
    return ActivityEnvironment{platform::program_path(),
                               default_data_folder_here(platform::is_root(),
                                                        platform::xdg_data_home(),
                                                        std::getenv(kDataFolderVariable))};
}

void apply_activity_switches(ActivitySettings& settings,
                             const std::vector<std::string>& arguments) {
    // Later arguments win field by field: "/A2" followed by "/-A" ends with collection off but
    // instance still 2.
    for (const std::string& argument : arguments) {
        const std::string upper = to_upper_ascii(argument);
        // Must come before the "/R" test, which would otherwise take "/RUN" as a run-control file
        // called "UN".
        if (upper == "/RUN" || upper == "/RECIBOS") {
            continue;
        }
        if (starts_with(upper, "/R")) {
            if (argument.size() > 2) {
                settings.run_control_file = argument.substr(2);
                settings.run_control_given = true;
            }
        } else if (starts_with(upper, "/A")) {
            settings.collect_activity = true;
            // "/A12" gives 12 and "/A1234" gives 123. For a bare "/A", substr starts exactly at
            // the end, which is allowed and yields an empty text, so the instance is 0.
            settings.instance = decimal_or_zero(argument.substr(2, 3));
        } else if (starts_with(upper, "/-A")) {
            settings.collect_activity = false;
        } else if (upper == "/K") {
            settings.k_switch = true;
        }
    }
}

ActivitySettings resolve_activity_settings(const std::vector<std::string>& arguments,
                                           const std::string& default_run_control_name,
                                           const ActivityEnvironment& environment) {
    ActivitySettings settings;
    settings.run_control_file = default_run_control_name;
    apply_activity_switches(settings, arguments);

    settings.data_folder = f_ComBarra(environment.default_data_folder);
    // The companion files lie beside the program file, so only a full path can lead to them.
    const std::string& program = environment.program_path;
    if (!program.empty() && program.front() == '/') {
        const std::string companion = f_CaminhoSemExtensao(program);
        if (file_exists(companion + ".INI") || file_exists(companion + ".ini")) {
            settings.data_folder = f_ComBarra(f_Pasta(program));
        }
        // Looked up whether or not a companion file was found, and after it, so its value has the
        // last word on the folder.
        const std::string override_file = f_ComBarra(f_Pasta(program)) + kDataFolderOverrideFile;
        if (file_exists(override_file)) {
            const std::string data = f_LerIni(override_file, kDataFolderOverrideSection,
                                              kDataFolderOverrideKey, settings.data_folder);
            // An empty value would make the data folder the file-system root; it keeps the
            // folder found so far instead.
            if (!data.empty()) {
                settings.data_folder = f_ComBarra(data);
            }
        }
    }
    // Needs the final data folder: with "/srv/q/", "/Rx.ini" becomes "/srv/q/x.ini". A name
    // holding any "/" is kept as given, so "./x.ini" stays relative to the working directory.
    if (settings.run_control_file.find('/') == std::string::npos) {
        settings.run_control_file = settings.data_folder + settings.run_control_file;
    }
    return settings;
}

std::string f_SufixoInstancia(int instance) {
    return instance == 0 ? std::string() : std::to_string(instance);
}

std::string run_control_section(int instance) {
    // Instance 0 reads "Executar" and instance 2 reads "Executar2".
    return kRunControlRunSection + f_SufixoInstancia(instance);
}

} // namespace qorvex
