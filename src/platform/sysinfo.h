#pragma once

#include <string>
#include <vector>

namespace qorvex::platform {

// Name of the user the process runs as (effective uid); empty when the system does not know it.
std::string user_name();

// $TMPDIR when it names an existing folder, else "/tmp"; without a trailing "/".
std::string temp_folder();

// The system's text for an errno value.
std::string error_text(int error);

bool is_root();

// The machine's host name; empty when it cannot be read.
std::string host_name();

// This process's id.
long process_id();

// $XDG_DATA_HOME when set to an absolute path, else the home folder + "/.local/share"; without a
// trailing "/". Empty only when no home folder can be found.
std::string xdg_data_home();

// $XDG_CONFIG_HOME when set to an absolute path, else the home folder + "/.config"; without a
// trailing "/". Empty only when no home folder can be found.
std::string xdg_config_home();

// $XDG_DATA_DIRS split at ":" (relative entries dropped), else "/usr/local/share" and "/usr/share".
std::vector<std::string> xdg_data_dirs();

} // namespace qorvex::platform
