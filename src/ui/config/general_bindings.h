#pragma once

// The general form's ties between its controls and the general record, with the per-kind fields
// that only that record has.

#include "agent/core/config/general_types.h"
#include "ui/config/record_bindings.h"

class QButtonGroup;
class QSpinBox;

namespace qorvex::ui {

class GeneralBindings : public RecordBindings<agent::t_CfgMonGenerico> {
public:
    using Rec = agent::t_CfgMonGenerico;
    using RecordBindings::check;
    using RecordBindings::choice;
    using RecordBindings::text;

    void check(QAbstractButton* box, agent::PerKind<bool> Rec::*field, int kind);
    void text(QLineEdit* edit, agent::PerKind<std::string> Rec::*field, int kind);
    void spin(QSpinBox* spin, agent::PerKind<int> Rec::*field, int kind);
    void choice(QButtonGroup* group, int Rec::*field);
};

} // namespace qorvex::ui
