#pragma once

// The network control as the template list uses it: named after this program, showing a
// template in our read-only dialog, and logged on with the task's logon (or the general one)
// in two attempts.

#include <QWidget>

#include "agent/core/config/agent_config.h"
#include "quorvanel/quorvanel_api.h"

namespace qorvex::ui {

class TGabaritoQuorvanelApi : public quorvanel::TCustomQuorvanelApi {
public:
    // owner: the window the template dialog belongs to.
    explicit TGabaritoQuorvanelApi(QWidget* owner);
    int f_MostraGabarito(const std::string& gabarito, const std::string& variaveis) override;

private:
    QWidget* owner_;
};

// Opens a session for the task, waiting 2000 ms (the window kept responsive) before a second
// and last attempt. 0, or the last attempt's result code.
int f_AbreSessaoGabaritos(TGabaritoQuorvanelApi& api, const agent::t_CfgTarefaEspecifica& tarefa,
                          const agent::AgentConfig& config);

} // namespace qorvex::ui
