/*
 * Lays out one radio button per caption and uses the caption's position as its id in a
 * QButtonGroup, so index(), setIndex() and indexChanged all speak of the same number. The Sim/Não
 * helpers map a Boolean onto positions 0 and 1.
 */
#include "ui/config/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "ui/common/named.h"

namespace qorvex::ui {

RadioGroup::RadioGroup(const char* name, const QString& caption, const QStringList& items,
                       int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
    named(this, name, caption);
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setAccessibleName(items[i]);
        group_->addButton(b, i);
        // Fills row by row: with 2 columns, item 3 lands in row 1, column 1. columns must be above
        // 0.
        grid->addWidget(b, i / columns, i % columns);
    }
    grid->setColumnStretch(columns, 1);
    // A change toggles two buttons, the old one off and the new one on; passing on just the second
    // gives one signal.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) {
            emit indexChanged(id);
        }
    });
}

int RadioGroup::index() const {
    // This is -1 while no button is checked, which is_sim() reads as false.
    return group_->checkedId();
}

void RadioGroup::setIndex(int index) {
    // An index without a button leaves the choice as it is.
    if (QAbstractButton* b = group_->button(index)) {
        b->setChecked(true);
    }
}

QAbstractButton* RadioGroup::button(int index) const {
    return group_->button(index);
}

RadioGroup* sim_nao(const char* name, const QString& caption, QWidget* parent) {
    return new RadioGroup(name, caption, {QStringLiteral("Sim"), QStringLiteral("Não")}, 2, parent);
}

bool is_sim(const RadioGroup* group) {
    return group->index() == 0;
}

void set_sim(RadioGroup* group, bool value) {
    group->setIndex(value ? 0 : 1);
}

} // namespace qorvex::ui
