#pragma once

// TfrFiltrosExpurgo: the criteria for files already purged on the network service, opened from
// the receive filter. It only holds controls: the receive filter copies them into the task when
// its own "OK" is pressed, whichever button closed this one.

#include <QDialog>

#include "agent/core/config/task_types.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

namespace qorvex::ui {

class TfrFiltrosExpurgo : public QDialog {
    Q_OBJECT
public:
    explicit TfrFiltrosExpurgo(QWidget* parent = nullptr);

    void p_CfgParaTela(const agent::t_CfgTarefaEspecifica& v_Cfg);
    void p_TelaParaCfg(agent::t_CfgTarefaEspecifica& v_Cfg) const;

private:
    QComboBox* cbFlagDataExclusao_ = nullptr;
    QDateEdit* dtpDataExclusao_ = nullptr;
    QCheckBox* ckHoraExclusao_ = nullptr;
    QTimeEdit* dtpHoraExclusao_ = nullptr;
    QComboBox* cbTipoExclusao_ = nullptr;
    QLineEdit* edOrigemExclusao_ = nullptr;
};

} // namespace qorvex::ui
