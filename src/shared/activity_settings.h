#pragma once

// The start-up rules every program applies before anything else: its switches ("/R", "/A",
// "/-A", "/K"), then where the data folder is, then which run-control file it uses. Here as plain
// values and functions, so they can be applied to any argument list and program location; the
// process-wide copy is in activity.h.

#include <string>
#include <vector>

namespace qorvex {

struct ActivitySettings {
    std::string data_folder; // always ends with "/"
    std::string run_control_file;
    bool run_control_given = false; // "/R" named a run-control file
    bool collect_activity = true;   // "/A" sets it, "/-A" clears it
    int instance = 0;               // the number after "/A"
    bool k_switch = false;          // "/K" seen; nothing reads it
};

// Where the rules look: the running program's file and the data folder they start from.
struct ActivityEnvironment {
    std::string program_path;        // full path; anything else skips the companion-file rules
    std::string default_data_folder; // ends with "/"
};

// "/var/lib/quorvanel/" for root, else `xdg_data_home` + "/quorvanel/" (the root's folder also
// when no home folder is known).
std::string default_data_folder(bool root, const std::string& xdg_data_home);

// The variable through which a unit gives each of several agents on one host its own data folder
// (the template units pass their instance's path). An absolute path replaces the default folder;
// the companion files beside the program still decide over it.
inline constexpr const char* kDataFolderVariable = "QORVEX_DATA_FOLDER";

// The default data folder of this user, or the variable's absolute path when it holds one.
std::string default_data_folder_here(bool root, const std::string& xdg_data_home,
                                     const char* variable_value);

// The running program and this user's default data folder.
ActivityEnvironment current_activity_environment();

// Applies the switches, each argument in turn, compared in upper case: "/RUN" and "/RECIBOS" are
// left to other readers; another "/R..." names the run-control file (letter case kept) unless
// nothing follows the "/R"; "/A..." turns collection on with the instance read from the next up
// to three characters (0 when they are not a number); "/-A..." turns it off; "/K" sets k_switch.
void apply_activity_switches(ActivitySettings& settings, const std::vector<std::string>& arguments);

// The whole start-up: switches (the run-control file starting as `default_run_control_name`),
// then the data folder: the default; the program's own folder when a companion file named like
// the program with the extension ".INI" (or ".ini", since Linux names are case-sensitive) lies
// beside it; the "Paths"/"Data" value of "Quorvanel.ini" in the program's folder when that file
// exists and the value is not empty; a trailing "/" always added. Last, a run-control file name
// without a folder is placed in the data folder.
ActivitySettings resolve_activity_settings(const std::vector<std::string>& arguments,
                                           const std::string& default_run_control_name,
                                           const ActivityEnvironment& environment);

// The instance suffix: the instance number in decimal, empty for 0.
std::string f_SufixoInstancia(int instance);

// The run-control section of an instance: "Executar" + its suffix.
std::string run_control_section(int instance);

} // namespace qorvex
