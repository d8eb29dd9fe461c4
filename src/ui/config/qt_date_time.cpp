/*
 * Turns day numbers into Qt dates and times by decoding them into parts, and back by encoding the
 * parts; the date pair carries no time of day, and the time pair carries no date.
 */
#include "ui/config/qt_date_time.h"

namespace qorvex::ui {

QDate to_qdate(TDateTime value) {
    const DateTimeParts p = decode_date_time(value);
    return QDate(p.year, p.month, p.day);
}

TDateTime from_qdate(const QDate& date) {
    return try_encode_date(date.year(), date.month(), date.day()).value_or(0);
}

QTime to_qtime(TDateTime value) {
    const DateTimeParts p = decode_date_time(value);
    return QTime(p.hour, p.minute, p.second, p.millisecond);
}

TDateTime from_qtime(const QTime& time) {
    return try_encode_time(time.hour(), time.minute(), time.second(), time.msec()).value_or(0);
}

} // namespace qorvex::ui
