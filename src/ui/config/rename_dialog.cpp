/*
 * Builds the rename box and guards its result in three places: each keystroke goes through
 * rename_dialog_typing, leaving the edit runs rename_dialog_cleaned, and OK cleans once more
 * before testing for an empty name. A caller reads new_name() after the box has closed with OK.
 */
#include "ui/config/rename_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/dialog_buttons.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/task_names.h"

namespace qorvex::ui {

TfrRenSist::TfrRenSist(const QString& caption, const QString& current_name, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrRenSist"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    stNomeAtual_ =
        named(new QLabel(current_name, this), "stNomeAtual", QStringLiteral("Nome atual:"));
    edNovoNome_ = named(new QLineEdit(this), "edNovoNome", QStringLiteral("Novo Nome:"));
    // textEdited comes only from the operator's typing, so the setText below does not call this
    // slot again. setText also moves the cursor to the end, hence the correction: with the cursor
    // at 5 and two characters dropped, it returns to 3.
    connect(edNovoNome_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = rename_dialog_typing(typed);
        if (kept != typed) {
            const int cursor = edNovoNome_->cursorPosition() - (typed.size() - kept.size());
            edNovoNome_->setText(kept);
            edNovoNome_->setCursorPosition(std::max(0, cursor));
        }
    });
    connect(edNovoNome_, &QLineEdit::editingFinished, this,
            [this] { edNovoNome_->setText(rename_dialog_cleaned(edNovoNome_->text())); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nome atual:"), stNomeAtual_);
    form->addRow(QStringLiteral("Novo Nome:"), edNovoNome_);
    auto* buttons = ok_cancel_buttons(this);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(buttons);
}

QString TfrRenSist::new_name() const {
    return edNovoNome_->text();
}

// A name that is empty after cleaning keeps the box open with the focus in the edit.
void TfrRenSist::accept() {
    edNovoNome_->setText(rename_dialog_cleaned(edNovoNome_->text()));
    if (edNovoNome_->text().isEmpty()) {
        p_Atencao(this, QStringLiteral("Novo nome inválido!"));
        edNovoNome_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace qorvex::ui
