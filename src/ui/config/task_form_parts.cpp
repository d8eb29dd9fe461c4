// The task form's controls that several pages hold, each made with its tie to the working record.
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "ui/common/file_edit.h"
#include "ui/config/after_op_box.h"
#include "ui/config/form_parts.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/proc_adic_box.h"
#include "ui/config/radio_group.h"
#include "ui/config/task_form.h"

namespace qorvex::ui {

namespace {

using Rec = agent::t_CfgTarefaEspecifica;

// Walks four flags down to one leaf of the record and returns a reference, so the caller reads or
// writes the record itself. R is deduced, so one body serves the const record when loading and the
// mutable one when saving. Example: ftp=false, tx=true, antes=true, grupo=false gives
// r.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes.v_PorCadaArquivo.
template <typename R>
auto& proc_part(R& r, bool ftp, bool tx, bool antes, bool grupo) {
    auto& txrx = ftp ? r.v_ProcAdicTxRxFtp : r.v_ProcAdicTxRxQuorvanel;
    auto& direction = tx ? txrx.v_Tx : txrx.v_Rx;
    auto& when = antes ? direction.v_Antes : direction.v_Depois;
    return grupo ? when.v_PorGrupo : when.v_PorCadaArquivo;
}

} // namespace

TCfgProcAdic* TfrConfigEspec::proc_box(QWidget* parent, const char* name, const QString& caption,
                                       ProcPath p) {
    auto* box = new TCfgProcAdic(name, caption, parent);
    // Both lambdas copy the box pointer and the path but hold no record: the record comes in at
    // each call. Load and save must use the same four flags, or the box would write to another
    // leaf than it showed.
    rest_fields_.custom(
        [=](const Rec& r) { box->load(proc_part(r, p.ftp, p.tx, p.antes, p.grupo)); },
        [=](Rec& r) { box->save(proc_part(r, p.ftp, p.tx, p.antes, p.grupo)); });
    return box;
}

TCfgMovAposOp* TfrConfigEspec::after_box(QWidget* parent, const char* name, const QString& caption,
                                         const char* days, agent::t_CfgMovAposOp Rec::*field) {
    auto* box = new TCfgMovAposOp(name, caption, parent);
    // A null days name leaves the box without its days edit.
    if (days != nullptr) {
        box->add_days_edit(days);
    }
    rest_fields_.custom([=](const Rec& r) { box->load(r.*field); },
                        [=](Rec& r) { box->save(r.*field); });
    return box;
}

TCfgMovAposOp* TfrConfigEspec::ftp_after_box(QWidget* parent, const char* name,
                                             const QString& caption, const char* days,
                                             agent::t_CfgMovAposOp agent::T_CfgFtp::*field) {
    auto* box = new TCfgMovAposOp(name, caption, parent);
    if (days != nullptr) {
        box->add_days_edit(days);
    }
    // This field lives inside v_CfgFtp, so the tie goes through that sub-record and is registered
    // in ftp_fields_, not in rest_fields_ as after_box does.
    ftp_fields_.custom([=](const Rec& r) { box->load(r.v_CfgFtp.*field); },
                       [=](Rec& r) { box->save(r.v_CfgFtp.*field); });
    return box;
}

TfrPerExecucao* TfrConfigEspec::periodicity(QWidget* parent, const char* name,
                                            agent::t_Periodicidade Rec::*field) {
    auto* frame = new TfrPerExecucao(parent);
    // The frame's constructor takes just the parent, so the object name is set separately.
    frame->setObjectName(QString::fromLatin1(name));
    rest_fields_.custom([=](const Rec& r) { frame->p_CfgParaTela(r.*field); },
                        [=](Rec& r) { frame->p_TelaParaCfg(r.*field); });
    return frame;
}

// The caller picks the binding set, so the same kind of control can belong to either group of
// fields.
RadioGroup* TfrConfigEspec::sim_nao_field(QWidget* parent, const char* name, const QString& caption,
                                          Bindings& where, bool Rec::*field) {
    RadioGroup* group = sim_nao(name, caption, parent);
    where.custom([=](const Rec& r) { set_sim(group, r.*field); },
                 [=](Rec& r) { r.*field = is_sim(group); });
    return group;
}

// The stored integer is the group's index itself, so the order of items is part of the stored
// format: reordering them would change what existing records mean.
RadioGroup* TfrConfigEspec::choice_field(QWidget* parent, const char* name, const QString& caption,
                                         const QStringList& items, Bindings& where,
                                         int Rec::*field) {
    auto* group = new RadioGroup(name, caption, items, 1, parent);
    where.custom([=](const Rec& r) { group->setIndex(r.*field); },
                 [=](Rec& r) {
                     // No choice shown keeps the stored value (one the group does not know).
                     if (group->index() >= 0) {
                         r.*field = group->index();
                     }
                 });
    return group;
}

// Unlike the other makers here that hold a value, this one registers no binding; the caller has to
// tie the edit to its field.
FileEdit* TfrConfigEspec::folder_edit(QWidget* parent, const char* name, const QString& caption,
                                      const QString& dialog_text) {
    FileDialogSetup setup;
    setup.title = dialog_text;
    setup.folder = true;
    return new FileEdit(name, caption, setup, parent);
}

// Builds one row: check box, first extension, text, second extension, text. The label is cut at
// its double blank: "para  no destino" puts "para" between the edits and "no destino" after the
// second. A label without a double blank would appear whole in both places.
QWidget* TfrConfigEspec::extension_rule(QWidget* parent, const char* check, const QString& caption,
                                        const char* ext1, const char* ext2, const QString& label,
                                        bool Rec::*flag, std::string Rec::*first,
                                        std::string Rec::*second) {
    auto* row = new QWidget(parent);
    auto* box = check_box(row, check, caption);
    // The label's gap stands where the second extension goes.
    const QString before = label.section(QStringLiteral("  "), 0, 0).trimmed();
    const QString after = label.section(QStringLiteral("  "), -1).trimmed();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    QLineEdit* edits[2] = {};
    for (int i = 0; i < 2; ++i) {
        edits[i] = line_edit(row, i == 0 ? ext1 : ext2, i == 0 ? caption : label);
        edits[i]->setMaxLength(3);
        // Blanks and dots cannot be part of an extension; typing them does nothing.
        edits[i]->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[^ .]*")), edits[i]));
        edits[i]->setMaximumWidth(50);
        layout->addWidget(edits[i]);
        if (i == 0) {
            layout->addWidget(new QLabel(before, row));
        }
    }
    layout->addWidget(new QLabel(after, row));
    layout->addStretch();
    // The edits array dies when this method returns, so the rule copies the pointers out of it. It
    // is not run here: toggled fires just on a change, so loading an unchecked value into an
    // unchecked box sends no signal. The copy in extension_rules_ lets the form apply the rule
    // without one.
    const auto rule = [box, e1 = edits[0], e2 = edits[1]] {
        e1->setEnabled(box->isChecked());
        e2->setEnabled(box->isChecked());
    };
    connect(box, &QCheckBox::toggled, this, rule);
    extension_rules_.push_back(rule);
    rest_fields_.check(box, flag);
    rest_fields_.text(edits[0], first);
    rest_fields_.text(edits[1], second);
    return row;
}

QPushButton* TfrConfigEspec::jump_button(QWidget* parent, const char* name, const QString& caption,
                                         bool ftp) {
    auto* button = named(new QPushButton(caption, parent), name, caption);
    connect(button, &QPushButton::clicked, this, [this, ftp] { show_connection_page(ftp); });
    return button;
}

} // namespace qorvex::ui
