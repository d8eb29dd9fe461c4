#include "ui/common/file_edit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>

#include "ui/common/named.h"

namespace qorvex::ui {

FileEdit::FileEdit(const char* name, const QString& caption, FileDialogSpec spec, QWidget* parent)
    : QWidget(parent), edit_(named(new QLineEdit(this), name, caption)), spec_(std::move(spec)) {
    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    browse->setAccessibleName(spec_.title);
    browse->setToolTip(spec_.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(edit_, 1);
    row->addWidget(browse);
    setFocusProxy(edit_);
    connect(browse, &QToolButton::clicked, this, [this] {
        QFileDialog dialog(this, spec_.title, edit_->text(), spec_.filter);
        dialog.setAcceptMode(spec_.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(spec_.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!spec_.selected_filter.isEmpty()) {
            dialog.selectNameFilter(spec_.selected_filter);
        }
        dialog.setDefaultSuffix(spec_.default_suffix);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            edit_->setText(dialog.selectedFiles().front());
            edit_->setFocus();
        }
    });
}

} // namespace qorvex::ui
