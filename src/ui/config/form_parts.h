#pragma once

// Small makers of the configuration forms' controls, each named and labelled as the forms'
// controls are (objectName = design name, accessible name = caption).

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/common/named.h"
#include "ui/config/record_bindings.h"

namespace qorvex::ui {

inline QString u8(const char* text) {
    return QString::fromUtf8(text);
}

inline QWidget* page(QWidget* parent, const char* name, const QString& caption) {
    return named(new QWidget(parent), name, caption);
}

inline QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption) {
    return named(new QCheckBox(caption, parent), name, caption);
}

inline QLineEdit* line_edit(QWidget* parent, const char* name, const QString& caption) {
    return named(new QLineEdit(parent), name, caption);
}

// Logon names are upper case whatever is typed.
inline QLineEdit* upper_case_edit(QWidget* parent, const char* name, const QString& caption) {
    auto* edit = line_edit(parent, name, caption);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        const int cursor = edit->cursorPosition();
        edit->setText(typed.toUpper());
        edit->setCursorPosition(cursor);
    });
    return edit;
}

// A page whose content stays at the top however tall the window is.
inline QVBoxLayout* top_aligned(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// The network-service credentials of a record (context, user, password) in their group.
template <typename Rec>
void logon_edits(QGroupBox* group, RecordBindings<Rec>& bindings) {
    auto* context =
        upper_case_edit(group, "edContextoQuorvanelLogon", QStringLiteral("Contexto Quorvanel:"));
    auto* user =
        upper_case_edit(group, "edUsuarioQuorvanelLogon", QStringLiteral("Usuário Quorvanel:"));
    auto* password = line_edit(group, "edSenhaQuorvanelLogon", QStringLiteral("Senha Quorvanel:"));
    password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(group);
    for (QLineEdit* edit : {context, user, password}) {
        form->addRow(edit->accessibleName(), edit);
    }
    bindings.text(context, &Rec::v_ContextoQuorvanelLogon);
    bindings.text(user, &Rec::v_UsuarioQuorvanelLogon);
    bindings.text(password, &Rec::v_SenhaQuorvanelLogon);
}

// A page of a page control, with its content at the top.
inline QWidget* sub_page(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* ts = page(tabs, name, caption);
    top_aligned(ts);
    tabs->addTab(ts, caption);
    return ts;
}

// The first row of each session group of the task form: the switch, its schedule and the server
// button (none on the command page).
inline QHBoxLayout* session_row(QWidget* sim_nao_group, QWidget* schedule, QWidget* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(sim_nao_group);
    row->addWidget(schedule, 1);
    if (button != nullptr) {
        row->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

} // namespace qorvex::ui
