// qorvex-config: the agent's configuration forms, started by "qorvex /C" with its arguments.
#include <QApplication>

#include "platform/program_identity.h"
#include "shared/activity.h"
#include "shared/activity_constants.h"
#include "ui/config/config_program.h"

int main(int argc, char** argv) {
    qorvex::start_activity_control(argc, argv, qorvex::kAgentRunControlName);
    QApplication app(argc, argv);
    return qorvex::ui::f_ChamaConfiguracao(qorvex::platform::arguments());
}
