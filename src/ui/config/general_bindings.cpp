/*
 * Ties controls to single elements of the record's per-kind fields by giving custom() a pair of
 * functions, the first from record to control and the second back. The functions hold copies of
 * the control pointer, the field and the index, so the controls must outlive their use.
 */
#include "ui/config/general_bindings.h"

#include <QButtonGroup>
#include <QSpinBox>

namespace qorvex::ui {

void GeneralBindings::check(QAbstractButton* box, agent::PerKind<bool> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { box->setChecked((r.*field)[k]); },
           [=](Rec& r) { (r.*field)[k] = box->isChecked(); });
}

void GeneralBindings::text(QLineEdit* edit, agent::PerKind<std::string> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { edit->setText(QString::fromStdString((r.*field)[k])); },
           [=](Rec& r) { (r.*field)[k] = edit->text().toStdString(); });
}

void GeneralBindings::spin(QSpinBox* spin, agent::PerKind<int> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { spin->setValue((r.*field)[k]); },
           [=](Rec& r) { (r.*field)[k] = spin->value(); });
}

void GeneralBindings::choice(QButtonGroup* group, int Rec::*field) {
    custom(
        [=](const Rec& r) {
            // A stored id with no button leaves the group's selection as it is.
            if (QAbstractButton* b = group->button(r.*field)) {
                b->setChecked(true);
            }
        },
        [=](Rec& r) {
            // checkedId is -1 when nothing is checked; the record then keeps its value.
            if (group->checkedId() >= 0) {
                r.*field = group->checkedId();
            }
        });
}

} // namespace qorvex::ui
