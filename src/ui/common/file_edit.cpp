/*
 * Joins a line edit and a browse button in one widget. A click opens a dialog configured from the
 * stored setup, starting from the edit's text, and an accepted choice is written back to the edit,
 * which holds the only copy of the path.
 */
#include "ui/common/file_edit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>

#include "ui/common/named.h"

namespace qorvex::ui {

FileEdit::FileEdit(const char* name, const QString& caption, FileDialogSetup setup, QWidget* parent)
    : QWidget(parent), edit_(named(new QLineEdit(this), name, caption)), dialog_(std::move(setup)) {
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setAccessibleName(dialog_.title);
    browse->setToolTip(dialog_.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit_, 1);
    row->addWidget(browse);
    // Focus given to the whole widget lands in the edit, so callers can treat it as a plain field.
    setFocusProxy(edit_);
    connect(browse, &QToolButton::clicked, this, [this] {
        QFileDialog dialog(this, dialog_.title, edit_->text(), dialog_.filter);
        dialog.setAcceptMode(dialog_.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (dialog_.folder) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog.setFileMode(dialog_.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        }
        if (!dialog_.selected_filter.isEmpty()) {
            dialog.selectNameFilter(dialog_.selected_filter);
        }
        dialog.setDefaultSuffix(dialog_.default_suffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            // setText() emits textChanged but not textEdited. A cancelled dialog leaves the text
            // as it was.
            edit_->setText(dialog.selectedFiles().front());
            edit_->setFocus();
        }
    });
}

} // namespace qorvex::ui
