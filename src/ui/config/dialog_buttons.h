#pragma once

// The "OK" / "Cancelar" row at the foot of the program's small dialogs: right-aligned, "OK" the
// default button, "Cancelar" rejecting the dialog. What "OK" does is the dialog's own.

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/common/named.h"

namespace qorvex::ui {

struct DialogButtons {
    QHBoxLayout* row;
    QPushButton* ok;
    QPushButton* cancel;
};

inline DialogButtons ok_cancel_row(QDialog* dialog, const char* ok_name, const char* cancel_name) {
    auto* ok = named(new QPushButton(QStringLiteral("OK"), dialog), ok_name, QStringLiteral("OK"));
    auto* cancel = named(new QPushButton(QStringLiteral("Cancelar"), dialog), cancel_name,
                         QStringLiteral("Cancelar"));
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return {row, ok, cancel};
}

} // namespace qorvex::ui
