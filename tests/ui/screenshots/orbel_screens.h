#pragma once

// Orbel's windows for the screenshots: the main window on a sample status root with its sessions
// docked (details aggregated and per task), one session floating, and the panels' dialogs.

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace qorvex::test {

void save_orbel_screens(const std::string& data,
                        const std::function<void(QWidget*, const QString&)>& save);

} // namespace qorvex::test
