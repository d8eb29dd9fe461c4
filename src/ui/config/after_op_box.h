#pragma once

// TCfgMovAposOp: what happens to a file after an operation (kept, moved, deleted, renamed in one
// of five ways). The task form holds seven of them; three carry a "keep for n days" edit.

#include <QGroupBox>

#include "agent/core/config/task_types.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qorvex::ui {

class FileEdit;

class TCfgMovAposOp : public QGroupBox {
    Q_OBJECT
public:
    TCfgMovAposOp(const char* name, const QString& caption, QWidget* parent = nullptr);

    // Adds the days edit of the boxes that keep files for a while, after the other parts.
    QLineEdit* add_days_edit(const char* name);
    QLineEdit* days_edit() const { return days_; }

    void load(const agent::t_CfgMovAposOp& v_Cfg);
    // The days come from the days edit (0 when not a number); a box without one saves 0.
    void save(agent::t_CfgMovAposOp& v_Cfg) const;

    // The visibility rule: the folder only for a move, the text only for the renaming actions.
    void Refresh();

    QComboBox* cbAposOp() const { return cbAposOp_; }

private:
    QLabel* lbPastaDestAposOp_;
    QLabel* lbAltTextAposOp_;
    QComboBox* cbAposOp_;
    FileEdit* edPastaDestAposOp_;
    QLineEdit* edAltTextAposOp_;
    QLineEdit* days_ = nullptr;
};

// The days edits: digits only; leaving one below 1, or empty, shows "0".
void make_days_edit(QLineEdit* edit);
int days_value(const QLineEdit* edit);

} // namespace qorvex::ui
