#pragma once

// Starting the tray panel at logon: an XDG autostart entry in the user's autostart folder, one per
// status root ("Lumic_" + the root's name without extension + ".desktop"), that starts the tray
// panel with the arguments of the process that wrote it.

#include <string>
#include <vector>

namespace qorvex::ui {

// The entry's path for this status root; empty when the user has no home folder.
std::string autostart_entry_path(const std::string& status_root);

// The entry exists and is not empty.
bool autostart_entry_present(const std::string& entry);

// Writes the entry (folder created when missing) so that it starts exactly these words; false
// when it could not be written.
bool write_autostart_entry(const std::string& entry, const std::vector<std::string>& command);

// Removes the entry; true when it is gone.
bool remove_autostart_entry(const std::string& entry);

} // namespace qorvex::ui
