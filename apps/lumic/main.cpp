// lumic: the tray panel that opens and closes the monitoring window and the configuration.
#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <iostream>
#include <string>

#include "platform/program_identity.h"
#include "platform/stop_signals.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "shared/standard_options.h"
#include "ui/common/qt_translations.h"
#include "ui/lumic/lumic_program.h"
#include "ui/panels/panel_settings.h"

namespace {

// Answered before Qt starts, so they work without a display.
constexpr const char* kUsageHead =
    "usage: lumic [SWITCH...]\n"
    "The tray panel of the Qorvex agent: opens and closes the monitoring window (orbel) and the\n"
    "agent's configuration. Its switches are passed on to every orbel it starts.\n"
    "\n"
    "  /SHOW               open the monitoring window at start (first argument)\n"
    "  /STOP               tell the running monitoring window to close, then exit\n";
constexpr const char* kUsageTail = "\n"
                                   "It needs a desktop session with a tray. See lumic(1).\n";

} // namespace

int main(int argc, char** argv) {
    const std::string usage = std::string(kUsageHead) + qorvex::ui::kPanelSwitchesHelp + kUsageTail;
    if (qorvex::answer_standard_option({argv + std::min(argc, 1), argv + argc}, "lumic", usage,
                                       std::cout)) {
        return 0;
    }
    qorvex::start_activity_control(argc, argv, qorvex::kDefaultRunControlName);
    // A stop signal (the session's end on desktops without a session manager, kill) ends the panel
    // as its menu would, without asking, so the monitoring window is closed too; exit() rather
    // than quit() also leaves a message window that is open at the time.
    qorvex::platform::StopSignalListener stop([](int) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        }
    });
    QApplication app(argc, argv);
    qorvex::ui::load_qt_translations(app);
    return qorvex::ui::f_ExecutaLumic(qorvex::platform::arguments());
}
