#pragma once

// The checks and the write that the configuration forms' saves share, with the warnings the
// operator sees when one of them stops the save.

#include <QWidget>
#include <functional>
#include <string>

namespace qorvex::ui {

// True, after warning, when the network control's configuration file is named but missing.
bool control_file_missing(QWidget* owner, const std::string& file);

// Runs the write with the INI failure count cleared first. False, after warning with the system's
// text for the last failure, when any value could not be written.
bool write_configuration(QWidget* owner, const std::function<bool()>& write);

} // namespace qorvex::ui
