/*
 * Creates a line edit that rewrites its text in upper case after each edit by the user.
 */
#include "ui/config/upper_case_edit.h"

#include "ui/common/named.h"

namespace qorvex::ui {

QLineEdit* upper_case_edit(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = named(new QLineEdit(parent), name, caption);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        // setText moves the cursor to the end, so typing mid-text needs it restored.
        const int cursor = edit->cursorPosition();
        edit->setText(typed.toUpper());
        edit->setCursorPosition(cursor);
    });
    return edit;
}

} // namespace qorvex::ui
