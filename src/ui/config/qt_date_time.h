#pragma once

// The programs' day numbers (shared/datetime.h) as the toolkit's dates and times and back, for the
// forms' date and time pickers. A value the toolkit cannot hold becomes 0 on the way back.

#include <QDate>
#include <QTime>

#include "shared/datetime.h"

namespace qorvex::ui {

QDate to_qdate(TDateTime value);
TDateTime from_qdate(const QDate& date);
QTime to_qtime(TDateTime value);
TDateTime from_qtime(const QTime& time);

} // namespace qorvex::ui
