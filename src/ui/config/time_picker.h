#pragma once

// A time picker with its own check box, as the forms' "time picker with check box": the time can
// be changed only while the box is checked, and the box is a value of its own.

#include <QCheckBox>
#include <QTimeEdit>

namespace qorvex::ui {

// The picker starts disabled, as its box starts unchecked. format: the toolkit's time pattern.
QTimeEdit* time_picker(QWidget* parent, const char* name, const char* box_name,
                       const QString& caption, QCheckBox** box, const QString& format);

} // namespace qorvex::ui
