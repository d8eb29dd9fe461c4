// qorvex-config: the agent's configuration forms, started by "qorvex /C" with its arguments.
#include <QApplication>
#include <algorithm>
#include <iostream>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/standard_options.h"
#include "ui/common/qt_translations.h"
#include "ui/config/config_program.h"

namespace {

// Answered before Qt starts, so they work without a display.
constexpr const char* kUsage =
    "usage: qorvex-config [SWITCH...]\n"
    "The configuration forms of the Qorvex agent: the general settings and the task list of\n"
    "the data folder. \"qorvex /C\" starts this program with its own switches.\n"
    "\n"
    "  /M                  allow a second window on the same data folder\n"
    "  /Rfile              run-control file (default RunSvAGT.ini in the data folder)\n"
    "  /An, /-A            activity collection and instance, as for qorvex\n"
    "  --help, --version   this text, or the version, and exit\n"
    "\n"
    "It needs a desktop session. See qorvex-config(1).\n";

} // namespace

int main(int argc, char** argv) {
    // Returning here for an answered option keeps --help and --version usable where no display can
    // be reached, since the QApplication constructor ends the process when it finds none.
    if (qorvex::answer_standard_option({argv + std::min(argc, 1), argv + argc}, "qorvex-config",
                                       kUsage, std::cout)) {
        return 0;
    }
    // The run-control name passed here is the agent's constant, not the default one the panels
    // use. The call reads argc and argv before Qt can shorten them.
    qorvex::start_activity_control(argc, argv, qorvex::kAgentRunControlName);
    QApplication app(argc, argv);
    qorvex::ui::load_qt_translations(app);
    // The forms get their switches from the platform layer, not from argv, and their result
    // becomes the exit status.
    return qorvex::ui::f_ChamaConfiguracao(qorvex::platform::arguments());
}
