#pragma once

// Every control carries its design name as objectName and its caption as accessible name: tests,
// screen readers and outside tools find it by them.

#include <QString>
#include <QWidget>

namespace qorvex::ui {

template <typename W>
W* named(W* widget, const char* name, const QString& caption = {}) {
    widget->setObjectName(QString::fromLatin1(name));
    if (!caption.isEmpty()) {
        widget->setAccessibleName(caption);
    }
    return widget;
}

} // namespace qorvex::ui
