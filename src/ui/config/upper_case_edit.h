#pragma once

// A line edit whose text is kept in upper case as it is typed: user, group and context names of
// the network service, which it compares in upper case.

#include <QLineEdit>

namespace qorvex::ui {

QLineEdit* upper_case_edit(QWidget* parent, const char* name, const QString& caption);

} // namespace qorvex::ui
