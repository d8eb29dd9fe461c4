/*
 * Opens the general configuration form for one data folder, provided the single-instance claim and
 * the reading of the configuration both succeed first. The claim object lives until the function
 * returns, so it spans the whole modal exec() of the form.
 */
#include "ui/config/config_program.h"

#include "agent/core/agent_command_line.h"
#include "agent/core/config/agent_config.h"
#include "shared/activity.h"
#include "ui/common/modal_msg.h"
#include "ui/common/single_instance.h"
#include "ui/config/config_generico.h"

namespace qorvex::ui {

int f_ChamaConfiguracao(const std::vector<std::string>& arguments) {
    const std::string& data = activity_settings().data_folder;
    const bool several = agent::read_session_switches(arguments).v_MultiplasInstancias;
    // The running window is not brought forward: the form has never handled the request.
    SingleInstance instance(QStringLiteral("qorvex-config"), QString::fromStdString(data));
    // With several set, claim() is not called at all.
    if (!several && !instance.claim()) {
        return 1;
    }
    agent::AgentConfig config(data);
    if (const std::string error = config.p_CarregaConfiguracaoGenerica(); !error.empty()) {
        p_Atencao(nullptr, QString::fromStdString(error));
        return 1;
    }
    TfrConfigGenerico form(config);
    form.exec();
    return 0;
}

} // namespace qorvex::ui
