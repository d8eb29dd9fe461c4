#pragma once

// TfrPropJanAtiv: the parameters of one hour of an activation window (active, first and last
// minute, an interval of its own).

#include <QDialog>

#include "agent/core/config/general_types.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace qorvex::ui {

class TfrPropJanAtiv : public QDialog {
    Q_OBJECT
public:
    TfrPropJanAtiv(int weekday, int hour, const agent::t_JanHora& entry, QWidget* parent = nullptr);

    // The entry as the dialog's controls stand.
    agent::t_JanHora entry() const;

private:
    void interval_rule();

    QCheckBox* ckAtivar_;
    QSpinBox* spMinInicial_;
    QSpinBox* spMinFinal_;
    QCheckBox* ckIntervaloDistinto_;
    QSpinBox* spIntervalo_;
    QLabel* interval_label_;
    QLabel* minutes_label_ = nullptr;
};

// "Domingo" ... "Sábado".
QString weekday_name(int weekday);

} // namespace qorvex::ui
