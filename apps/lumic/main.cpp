// lumic: the tray panel that opens and closes the monitoring window and the configuration.
#include <QApplication>
#include <QMetaObject>

#include "platform/program_identity.h"
#include "platform/stop_signals.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "ui/lumic/lumic_program.h"

int main(int argc, char** argv) {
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
    return qorvex::ui::f_ExecutaLumic(qorvex::platform::arguments());
}
