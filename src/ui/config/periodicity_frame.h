#pragma once

// TfrPerExecucao: how often one operation of a task runs (at every activation, at a minimum
// interval or on a schedule). The task form holds one per operation.

#include <QWidget>

#include "agent/core/config/task_types.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace qorvex::ui {

class TfrPerExecucao : public QWidget {
    Q_OBJECT
public:
    explicit TfrPerExecucao(QWidget* parent = nullptr);

    // Fills the controls and applies the visibility rules.
    void p_CfgParaTela(const agent::t_Periodicidade& v_Per);
    void p_TelaParaCfg(agent::t_Periodicidade& v_Per) const;

    // Which panel the periodicity type shows, then the schedule-type rule.
    void cbPerExecChange();
    // How the date picker shows the date for the schedule type, or whether it shows at all.
    void cbPerTpAgendaChange();

private:
    QComboBox* cbPerExec_ = nullptr;
    QWidget* pnPerIntervalo_ = nullptr;
    QLineEdit* edPerIntervalo_ = nullptr;
    QWidget* pnPerAgenda_ = nullptr;
    QComboBox* cbPerTpAgenda_ = nullptr;
    QDateEdit* dtpPerDataAgenda_ = nullptr;
    QTimeEdit* dtpPerHoraAgenda_ = nullptr;
    QCheckBox* ckPerHoraAgenda_ = nullptr;
    QTimeEdit* dtpPerHoraAgendaFim_ = nullptr;
    QCheckBox* ckPerHoraAgendaFim_ = nullptr;
};

} // namespace qorvex::ui
