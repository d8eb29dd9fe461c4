/*
 * Creates a time edit and a check box that enables it, handing the box back through the pointer,
 * which must not be null.
 */
#include "ui/config/time_picker.h"

#include "ui/common/named.h"

namespace qorvex::ui {

QTimeEdit* time_picker(QWidget* parent, const char* name, const char* box_name,
                       const QString& caption, QCheckBox** box, const QString& format) {
    auto* picker = named(new QTimeEdit(parent), name, caption);
    picker->setDisplayFormat(format);
    *box = named(new QCheckBox(parent), box_name, caption);
    QObject::connect(*box, &QCheckBox::toggled, picker, &QWidget::setEnabled);
    // toggled fires only on a change, so the starting state has to be set here.
    picker->setEnabled(false);
    return picker;
}

} // namespace qorvex::ui
