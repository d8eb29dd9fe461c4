#include "ui/config/interval_text.h"

#include <QLocale>
#include <cmath>

namespace qorvex::ui {

namespace {

constexpr double kMinute = 60000.0;

std::optional<double> minutes_of(const QString& typed) {
    bool ok = false;
    const double minutes = number_locale().toDouble(typed.trimmed(), &ok);
    if (!ok || !std::isfinite(minutes)) {
        return std::nullopt;
    }
    return minutes;
}

} // namespace

QLocale number_locale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QString interval_minutes_text(std::int64_t milliseconds) {
    return number_locale().toString(static_cast<double>(milliseconds) / kMinute, 'g', 12);
}

QString interval_text_on_exit(const QString& typed) {
    if (typed.trimmed().isEmpty()) {
        return QStringLiteral("1");
    }
    const auto minutes = minutes_of(typed);
    return minutes ? number_locale().toString(*minutes, 'g', 12) : typed;
}

std::optional<std::int64_t> interval_milliseconds(const QString& typed) {
    if (typed.trimmed().isEmpty()) {
        return static_cast<std::int64_t>(kMinute);
    }
    const auto minutes = minutes_of(typed);
    if (!minutes || *minutes <= 0 || *minutes > kMaxIntervalMinutes) {
        return std::nullopt;
    }
    // At least one millisecond: a positive interval never becomes "always".
    return std::max<std::int64_t>(1, std::llround(*minutes * kMinute));
}

QString interval_refused_text(const QString& typed) {
    return QStringLiteral("Intervalo inválido: \"") + typed +
           QStringLiteral("\". Informe os minutos com um número maior que 0 e até ") +
           QString::number(kMaxIntervalMinutes) + QStringLiteral(" (por exemplo, 1") +
           number_locale().decimalPoint() + QStringLiteral("5).");
}

} // namespace qorvex::ui
