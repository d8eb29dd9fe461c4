/*
 * Runs the monitoring window from settings to event loop. The settings come first because their
 * status root identifies the instance; a stop switch or a failed claim then ends the process
 * before any folder or window is made. Requests from later processes arrive as signals of the
 * instance object and are passed to the window.
 */
#include "ui/orbel/orbel_program.h"

#include <QApplication>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/service_control.h"
#include "shared/text_case.h"
#include "ui/common/modal_msg.h"
#include "ui/common/single_instance.h"
#include "ui/orbel/main_window.h"
#include "ui/panels/panel_settings.h"

namespace qorvex::ui {
namespace {

// Only the argument is put in upper case, so name must be given that way: "/stop" matches "/STOP",
// while "/STOP1" does not.
bool has_switch(const std::vector<std::string>& arguments, const char* name) {
    for (const std::string& argument : arguments) {
        if (to_upper(argument) == name) {
            return true;
        }
    }
    return false;
}

} // namespace

int f_Orbel(const std::vector<std::string>& arguments) {
    PanelSettings settings =
        resolve_panel_settings(arguments, activity_settings(), platform::program_folder());
    SingleInstance instance(QString::fromLatin1(kMonitorProgram),
                            QString::fromStdString(settings.status_root));
    if (has_switch(arguments, "/STOP")) {
        instance.tell_running_instance(SingleInstance::Request::stop);
        return 0;
    }
    if (!instance.claim()) {
        return 0;
    }
    if (const std::string error = create_panel_data_folder(settings); !error.empty()) {
        p_Atencao(nullptr, QString::fromStdString(error));
        return 1;
    }
    SystemdServiceControl services;
    // Declared after instance and services, so it is destroyed before them. The settings are moved
    // from here and must not be read afterwards.
    TfrTratadorPainelControle window(std::move(settings), services, arguments);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                     &TfrTratadorPainelControle::p_RestoreRequest);
    QObject::connect(&instance, &SingleInstance::stopRequested, &window,
                     &TfrTratadorPainelControle::p_Terminate);
    QObject::connect(qApp, &QApplication::commitDataRequest, &window,
                     &TfrTratadorPainelControle::p_Terminate);
    window.show();
    return QApplication::exec();
}

} // namespace qorvex::ui
