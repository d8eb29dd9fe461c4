#pragma once

// The general form's controls tied to the fields of the general record: each tie copies a field
// into its control when the form loads and back when it saves, so load and save cannot drift
// apart.

#include <QLineEdit>
#include <functional>
#include <vector>

#include "agent/core/config/general_types.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;

namespace qorvex::ui {

class GeneralBindings {
public:
    using Rec = agent::t_CfgMonGenerico;

    void check(QAbstractButton* box, bool Rec::*field, bool inverted = false);
    void check(QAbstractButton* box, agent::PerKind<bool> Rec::*field, int kind);
    void text(QLineEdit* edit, std::string Rec::*field);
    void text(QLineEdit* edit, agent::PerKind<std::string> Rec::*field, int kind);
    void text(QPlainTextEdit* memo, std::string Rec::*field);
    void spin(QSpinBox* spin, agent::PerKind<int> Rec::*field, int kind);
    void choice(QComboBox* combo, int Rec::*field);
    void choice(QButtonGroup* group, int Rec::*field);
    void custom(std::function<void(const Rec&)> load, std::function<void(Rec&)> save);

    void load(const Rec& rec) const;
    void save(Rec& rec) const;

private:
    struct Tie {
        std::function<void(const Rec&)> load;
        std::function<void(Rec&)> save;
    };
    std::vector<Tie> ties_;
};

} // namespace qorvex::ui
