// orbel: the monitoring window of the agent's sessions and services.
#include <QApplication>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "ui/monitor/orbel_program.h"

int main(int argc, char** argv) {
    qorvex::start_activity_control(argc, argv, qorvex::kDefaultRunControlName);
    QApplication app(argc, argv);
    return qorvex::ui::f_Orbel(qorvex::platform::arguments());
}
