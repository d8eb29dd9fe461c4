#pragma once

// The session intervals: stored in milliseconds, shown and typed in minutes in the number format
// of the operator's locale ("1,5" or "1.5").

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace qorvex::ui {

// The operator's locale without thousands separators, written or read: "1.500" would read back
// as 1.5 in half of the locales and as 1500 in the other half.
QLocale number_locale();

// The most minutes an interval may hold: what the agent's timers count in milliseconds.
inline constexpr int kMaxIntervalMinutes = 35791;

QString interval_minutes_text(std::int64_t milliseconds);
// The text as left in the edit: a number in the locale's standard form, "1" when empty; any other
// text stays as typed, for the save to refuse with a word rather than to change unseen.
QString interval_text_on_exit(const QString& typed);
// Whole milliseconds of the typed minutes (empty text: one minute); none when the text is not a
// number of minutes above 0 and up to kMaxIntervalMinutes.
std::optional<std::int64_t> interval_milliseconds(const QString& typed);
// The warning that refuses such a text.
QString interval_refused_text(const QString& typed);

} // namespace qorvex::ui
