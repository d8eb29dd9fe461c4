#pragma once

// The tray panel for the screenshots: its icon in the tray host that scripts/screenshots.sh starts
// at the bottom right of the screen, with the menu open, cut from the screen around both.

#include <QString>
#include <string>

namespace qorvex::test {

// False (and told on standard error) when the display has no tray.
bool save_tray(const std::string& data, const QString& file);

} // namespace qorvex::test
