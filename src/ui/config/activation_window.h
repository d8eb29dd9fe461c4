#pragma once

// TfrJanAtivacao: the activation window of one session kind, 7 weekdays x 24 hours. A cell is
// unchecked (inactive), checked (active with the default minutes and interval) or partly checked
// (active with parameters of its own, edited in TfrPropJanAtiv).

#include <QDialog>

#include "agent/core/config/general_types.h"

class QCheckBox;

namespace qorvex::ui {

class TfrJanAtivacao : public QDialog {
    Q_OBJECT
public:
    TfrJanAtivacao(const QString& caption_suffix, const agent::t_JanelasAtivacao& grid,
                   QWidget* parent = nullptr);

    agent::t_JanelasAtivacao v_JanAtiv;

    // The cell "ck<weekday>_<hour>".
    QCheckBox* cell(int weekday, int hour) const;
    // The hour-properties dialog for a cell; its "OK" changes the entry.
    void p_Propriedades(int weekday, int hour);
    // A click or the space bar on a cell.
    void toggle(int weekday, int hour);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_state(int weekday, int hour);
    QCheckBox* focused_cell(int* weekday, int* hour) const;

    bool v_JahAtivou = false;
    QCheckBox* cells_[agent::kWeekdays][agent::kHours] = {};
};

// Default parameters: the whole hour at the kind's own interval.
bool default_hour_parameters(const agent::t_JanHora& entry);

} // namespace qorvex::ui
