/*
 * Builds the button row a dialog places at its bottom and ties it to the dialog's own accept() and
 * reject(), so the caller only adds the returned widget to its layout.
 */
#include "ui/common/dialog_buttons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "ui/common/named.h"

namespace qorvex::ui {

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, const char* cancel_name) {
    auto* buttons = new QDialogButtonBox(dialog);
    // The role given here, not the caption, decides whether a click ends in accepted or rejected.
    auto* ok = named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btOk",
                     QStringLiteral("OK"));
    named(buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole), cancel_name,
          QStringLiteral("Cancelar"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace qorvex::ui
