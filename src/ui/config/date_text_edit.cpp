#include "ui/config/date_text_edit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <cmath>

#include "shared/datetime_text.h"
#include "ui/common/named.h"
#include "ui/config/date_text.h"
#include "ui/config/qt_date_time.h"

namespace qorvex::ui {
namespace {

void show_calendar(QLineEdit* edit) {
    auto* calendar = new QCalendarWidget(edit);
    calendar->setWindowFlags(Qt::Popup);
    // Closing deletes the popup, so repeated openings do not pile up calendars as children of the
    // edit.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setObjectName(edit->objectName() + QStringLiteral("Calendario"));
    const auto typed = completed_date_text(edit->text().toStdString());
    // The time of day is dropped; today serves when the text is empty or unreadable.
    TDateTime day = std::floor(now());
    if (typed) {
        day = parse_date_time(*typed).value_or(day);
    }
    calendar->setSelectedDate(to_qdate(day));
    // With edit as the context object, the connection ends when edit is destroyed.
    QObject::connect(calendar, &QCalendarWidget::clicked, edit, [edit, calendar](QDate picked) {
        edit->setText(QString::fromStdString(date_text(from_qdate(picked))));
        calendar->close();
        edit->setFocus();
    });
    calendar->move(edit->mapToGlobal(QPoint(0, edit->height())));
    calendar->show();
}

} // namespace

QLineEdit* date_text_edit(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = named(new QLineEdit(parent), name, caption);
    // Typing keeps to the shape of a date, day/month/year, so only a date can be left there.
    static const QRegularExpression kDateShape(QStringLiteral(R"(\d{0,2}(/\d{0,2}(/\d{0,4})?)?)"));
    edit->setValidator(new QRegularExpressionValidator(kDateShape, edit));
    auto* open = edit->addAction(edit->style()->standardIcon(QStyle::SP_ArrowDown),
                                 QLineEdit::TrailingPosition);
    open->setToolTip(QStringLiteral("Calendário"));
    // Room for "dd/mm/yyyy" and the button, not for the whole row.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) +
                          edit->height());
    QObject::connect(open, &QAction::triggered, edit, [edit] { show_calendar(edit); });
    return edit;
}

} // namespace qorvex::ui
