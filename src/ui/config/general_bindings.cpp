#include "ui/config/general_bindings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace qorvex::ui {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void GeneralBindings::check(QAbstractButton* box, bool Rec::*field, bool inverted) {
    custom([=](const Rec& r) { box->setChecked(r.*field != inverted); },
           [=](Rec& r) { r.*field = box->isChecked() != inverted; });
}

void GeneralBindings::check(QAbstractButton* box, agent::PerKind<bool> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { box->setChecked((r.*field)[k]); },
           [=](Rec& r) { (r.*field)[k] = box->isChecked(); });
}

void GeneralBindings::text(QLineEdit* edit, std::string Rec::*field) {
    custom([=](const Rec& r) { edit->setText(q(r.*field)); },
           [=](Rec& r) { r.*field = edit->text().toStdString(); });
}

void GeneralBindings::text(QLineEdit* edit, agent::PerKind<std::string> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { edit->setText(q((r.*field)[k])); },
           [=](Rec& r) { (r.*field)[k] = edit->text().toStdString(); });
}

void GeneralBindings::text(QPlainTextEdit* memo, std::string Rec::*field) {
    custom([=](const Rec& r) { memo->setPlainText(q(r.*field)); },
           [=](Rec& r) { r.*field = memo->toPlainText().toStdString(); });
}

void GeneralBindings::spin(QSpinBox* spin, agent::PerKind<int> Rec::*field, int kind) {
    const auto k = static_cast<std::size_t>(kind);
    custom([=](const Rec& r) { spin->setValue((r.*field)[k]); },
           [=](Rec& r) { (r.*field)[k] = spin->value(); });
}

void GeneralBindings::choice(QComboBox* combo, int Rec::*field) {
    custom([=](const Rec& r) { combo->setCurrentIndex(r.*field); },
           [=](Rec& r) {
               // No choice shown keeps the stored value (one the list does not know).
               if (combo->currentIndex() >= 0) {
                   r.*field = combo->currentIndex();
               }
           });
}

void GeneralBindings::choice(QButtonGroup* group, int Rec::*field) {
    custom(
        [=](const Rec& r) {
            if (QAbstractButton* b = group->button(r.*field)) {
                b->setChecked(true);
            }
        },
        [=](Rec& r) {
            if (group->checkedId() >= 0) {
                r.*field = group->checkedId();
            }
        });
}

void GeneralBindings::custom(std::function<void(const Rec&)> load, std::function<void(Rec&)> save) {
    ties_.push_back({std::move(load), std::move(save)});
}

void GeneralBindings::load(const Rec& rec) const {
    for (const Tie& tie : ties_) {
        tie.load(rec);
    }
}

void GeneralBindings::save(Rec& rec) const {
    for (const Tie& tie : ties_) {
        tie.save(rec);
    }
}

} // namespace qorvex::ui
