#pragma once

// The session intervals: stored in milliseconds, shown and typed in minutes in the number format
// of the operator's locale ("1,5" or "1.5").

#include <QLocale>
#include <QString>
#include <cstdint>

namespace qorvex::ui {

// The operator's locale without thousands separators: "1.500" would read back as 1.5 in half of
// the locales.
QLocale number_locale();

QString interval_minutes_text(std::int64_t milliseconds);
// The text as left in the edit: a number in the locale's standard form, or "1".
QString interval_text_on_exit(const QString& typed);
// Whole milliseconds of the typed minutes; 60000 when the text is not a number.
std::int64_t interval_milliseconds(const QString& typed);

} // namespace qorvex::ui
