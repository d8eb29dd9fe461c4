// orbel: the monitoring window of the agent's sessions and services.
#include <QApplication>
#include <algorithm>
#include <iostream>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/standard_options.h"
#include "ui/monitor/orbel_program.h"

namespace {

// Answered before Qt starts, so they work without a display.
constexpr const char* kUsage =
    "usage: orbel [SWITCH...]\n"
    "The monitoring window of the Qorvex agent: its sessions, whether it is alive, and the start\n"
    "and stop of its service. One runs per user and status root.\n"
    "\n"
    "  /SHOW               bring the running window forward (or open one)\n"
    "  /STOP               close the running window, then exit\n"
    "  /Cfile              panel settings file (default Lumic.ini in the data folder)\n"
    "  /Sname              the agent's service (default Qorvex_Srvc)\n"
    "  /Xfile              the agent's program (default qorvex beside this one)\n"
    "  /Fname              status root (default Qorvex.fms in the data folder)\n"
    "  /Rfile              run-control file (default RunSrvc.ini in the data folder)\n"
    "  --help, --version   this text, or the version, and exit\n"
    "\n"
    "It needs a desktop session. See orbel(1).\n";

} // namespace

int main(int argc, char** argv) {
    if (qorvex::answer_standard_option({argv + std::min(argc, 1), argv + argc}, "orbel", kUsage,
                                       std::cout)) {
        return 0;
    }
    qorvex::start_activity_control(argc, argv, qorvex::kDefaultRunControlName);
    QApplication app(argc, argv);
    return qorvex::ui::f_Orbel(qorvex::platform::arguments());
}
