// orbel: the monitoring window of the agent's sessions and services.
#include <QApplication>
#include <algorithm>
#include <iostream>
#include <string>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/standard_options.h"
#include "ui/common/qt_translations.h"
#include "ui/orbel/orbel_program.h"
#include "ui/panels/panel_settings.h"

namespace {

// Answered before Qt starts, so they work without a display.
constexpr const char* kUsageHead =
    "usage: orbel [SWITCH...]\n"
    "The monitoring window of the Qorvex agent: its sessions, whether it is alive, and the start\n"
    "and stop of its service. One runs per user and status root.\n"
    "\n"
    "  /SHOW               bring the running window forward (or open one)\n"
    "  /STOP               close the running window, then exit\n";
constexpr const char* kUsageTail = "\n"
                                   "It needs a desktop session. See orbel(1).\n";

} // namespace

int main(int argc, char** argv) {
    // The usage text is put together at run time because the switches shared by the panels sit
    // between this program's own head and tail.
    const std::string usage = std::string(kUsageHead) + qorvex::ui::kPanelSwitchesHelp + kUsageTail;
    // The range starts at argv + min(argc, 1), which skips the program name and yields an empty
    // list when argc is 0.
    if (qorvex::answer_standard_option({argv + std::min(argc, 1), argv + argc}, "orbel", usage,
                                       std::cout)) {
        return 0;
    }
    // This has to come before QApplication, which takes argc by reference and removes the switches
    // Qt itself recognises, so only here is the command line still complete.
    qorvex::start_activity_control(argc, argv, qorvex::kDefaultRunControlName);
    QApplication app(argc, argv);
    // The loader takes the application object, so it runs after app exists and before any window
    // is made.
    qorvex::ui::load_qt_translations(app);
    return qorvex::ui::f_Orbel(qorvex::platform::arguments());
}
