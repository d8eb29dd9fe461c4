#pragma once

// A date edit that keeps what the operator typed as text (the receive filter stores the text and
// completes short years on leaving), with a calendar to pick the date from.

#include <QLineEdit>

namespace qorvex::ui {

// The calendar opens from the edit's trailing button at the edit's date, or today when its text
// is not a date; picking a day writes it as "dd/mm/yyyy".
QLineEdit* date_text_edit(QWidget* parent, const char* name, const QString& caption);

} // namespace qorvex::ui
