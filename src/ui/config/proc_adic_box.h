#pragma once

// TCfgProcAdic: one additional-processing setting of a task (run a program or a plug-in class
// before or after each file or each group of files). The task form holds sixteen of them.

#include <QGroupBox>

#include "agent/core/config/task_types.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qorvex::ui {

class TCfgProcAdic : public QGroupBox {
    Q_OBJECT
public:
    TCfgProcAdic(const char* name, const QString& caption, QWidget* parent = nullptr);

    void load(const agent::t_CfgProcAdic& v_Cfg);
    void save(agent::t_CfgProcAdic& v_Cfg) const;

    // The enabling rule: the parts of the setting are editable only while it is to be run.
    void Refresh();

    QCheckBox* ckExec() const { return ckExec_; }
    QLineEdit* edNome() const { return edNome_; }

private:
    void kind_chosen(bool program);

    QLabel* lbNome_;
    QLineEdit* edNome_;
    QCheckBox* ckExec_;
    QRadioButton* rbPrograma_;
    QRadioButton* rbClasse_;
    QPushButton* btParam_;
};

} // namespace qorvex::ui
