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

// What a save does when the file holds settings that another window or user saved after this form
// loaded it. The operator chooses: write this form over them, or reload them into the form (its
// edits are dropped), or neither and go on editing; nothing is written silently over them.
// True when the save may go on: nothing was saved elsewhere, or the operator chose to write over
// it. On reload, reload() runs before false is returned.
bool may_write_over(QWidget* owner, bool saved_elsewhere, const QString& what,
                    const std::function<void()>& reload);

} // namespace qorvex::ui
