/*
 * Converts between stored milliseconds and minutes as text, with number_locale used for both
 * writing and reading so that a shown value parses back.
 */
#include "ui/config/interval_text.h"

#include <QLocale>
#include <cmath>

namespace qorvex::ui {

namespace {

constexpr double kMinute = 60000.0;

} // namespace

QLocale number_locale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString interval_minutes_text(std::int64_t milliseconds) {
    return number_locale().toString(static_cast<double>(milliseconds) / kMinute, 'g', 12);
}

QString interval_text_on_exit(const QString& typed) {
    bool ok = false;
    const double minutes = number_locale().toDouble(typed.trimmed(), &ok);
    return ok ? number_locale().toString(minutes, 'g', 12) : QStringLiteral("1");
}

// With a decimal comma, "1,5" gives 1.5 * 60000 = 90000; fractions of a millisecond are rounded to
// the nearest.
std::int64_t interval_milliseconds(const QString& typed) {
    bool ok = false;
    const double minutes = number_locale().toDouble(typed.trimmed(), &ok);
    return ok ? std::llround(minutes * kMinute) : static_cast<std::int64_t>(kMinute);
}

} // namespace qorvex::ui
