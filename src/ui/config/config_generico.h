#pragma once

// The configuration program's main window: the task list and the general configuration, loaded
// from the file when the form is made and written back by "OK" and "Aplicar".

#include <QDialog>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/general_types.h"

class QTabWidget;
class QPushButton;

namespace qorvex::ui {

class TfrListaDeTarefasCfg;

class TfrConfigGenerico : public QDialog {
    Q_OBJECT
public:
    explicit TfrConfigGenerico(agent::AgentConfig& config, QWidget* parent = nullptr);

    // The save shared by "OK" and "Aplicar": true when everything was written.
    bool f_SalvaConfiguracao();

private:
    void FormCreate();

    agent::AgentConfig& config_;
    agent::t_CfgMonGenerico rec_;
    agent::PerKind<agent::t_JanelasAtivacao> v_JanelasAtivacaoAux{};

    QTabWidget* pcOperacao = nullptr;
    TfrListaDeTarefasCfg* frListaDeTarefasCfg = nullptr;

public:
    TfrListaDeTarefasCfg* task_list() const { return frListaDeTarefasCfg; }
};

} // namespace qorvex::ui
