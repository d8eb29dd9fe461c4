#pragma once

// Orbel's session window over a sample session folder: alone, docked with its details
// aggregated, and docked with one task's page in front.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace qorvex::test {

void save_session_windows(const std::function<void(QWidget*, const QString&)>& save,
                          const std::string& work_folder);

} // namespace qorvex::test
