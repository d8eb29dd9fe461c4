/*
 * Holds the controls for filtering purged files by deletion date, time, kind and user. The caller
 * loads them from the task record with p_CfgParaTela and reads them back with p_TelaParaCfg;
 * nothing here writes to the record on its own, not even on "OK". Loading has to come first, or
 * reading back would store the controls' initial values.
 */
#include "ui/config/purge_filter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "ui/common/dialog_buttons.h"
#include "ui/common/named.h"
#include "ui/config/combo_item.h"
#include "ui/config/qt_date_time.h"
#include "ui/config/time_picker.h"
#include "ui/config/upper_case_edit.h"

namespace qorvex::ui {

TfrFiltrosExpurgo::TfrFiltrosExpurgo(QWidget* parent) : QDialog(parent) {
    const QString caption = QStringLiteral("Filtros para arquivos em expurgo");
    setObjectName(QStringLiteral("TfrFiltrosExpurgo"));
    setWindowTitle(caption);
    setAccessibleName(caption);

    const QString date_caption = QStringLiteral("Data da exclusão:");
    cbFlagDataExclusao_ = named(new QComboBox(this), "cbFlagDataExclusao", date_caption);
    // The order and wording of these items matter beyond the display, since set_item and take_item
    // tie the selection to the stored filter value.
    cbFlagDataExclusao_->addItems({QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                                   QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("<>"),
                                   QStringLiteral("*")});
    dtpDataExclusao_ = named(new QDateEdit(this), "dtpDataExclusao", date_caption);
    dtpDataExclusao_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpDataExclusao_->setCalendarPopup(true);
    const QString time_caption = QStringLiteral("Hora da exclusão:");
    // Besides the time editor this creates the check box and returns it through ckHoraExclusao_,
    // so it has to run before the time row is built.
    dtpHoraExclusao_ = time_picker(this, "dtpHoraExclusao", "ckHoraExclusao", time_caption,
                                   &ckHoraExclusao_, QStringLiteral("HH:mm:ss"));
    const QString kind_caption = QStringLiteral("Tipo da exclusão:");
    cbTipoExclusao_ = named(new QComboBox(this), "cbTipoExclusao", kind_caption);
    cbTipoExclusao_->addItems({QStringLiteral("Qualquer"), QStringLiteral("Exclusão por usuário"),
                               QStringLiteral("Expurgo automático")});
    const QString by_caption = QStringLiteral("Excluído por:");
    edOrigemExclusao_ = upper_case_edit(this, "edOrigemExclusao", by_caption);
    edOrigemExclusao_->setMaxLength(25);
    // A user name has no blanks: the space bar stands for "anyone".
    connect(edOrigemExclusao_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // textEdited reports typing and pasting but not setText. The replacement therefore does
        // not trigger itself, and a loaded name is left as it was stored. Typing "ANA" and then a
        // blank replaces the whole field with "(QUALQUER)", which at 10 characters fits the limit
        // of 25.
        if (typed.contains(QLatin1Char(' '))) {
            edOrigemExclusao_->setText(QStringLiteral("(QUALQUER)"));
        }
    });

    auto* date_row = new QHBoxLayout;
    date_row->addWidget(cbFlagDataExclusao_);
    date_row->addWidget(dtpDataExclusao_);
    date_row->addStretch();
    auto* time_row = new QHBoxLayout;
    time_row->addWidget(ckHoraExclusao_);
    time_row->addWidget(dtpHoraExclusao_);
    time_row->addStretch();
    auto* form = new QFormLayout;
    // The captions are the same strings given to the controls above, so the visible label and the
    // control's caption cannot drift apart.
    form->addRow(date_caption, date_row);
    form->addRow(time_caption, time_row);
    form->addRow(kind_caption, cbTipoExclusao_);
    form->addRow(by_caption, edOrigemExclusao_);

    auto* buttons = ok_cancel_buttons(this);
    // No help text belongs to the system; the button is there because the window has it.
    auto* help = named(buttons->addButton(QStringLiteral("&Ajuda"), QDialogButtonBox::HelpRole),
                       "btAjuda", QStringLiteral("Ajuda"));
    help->setEnabled(false);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(buttons);

    // Follows the rows from top to bottom, with the time's check box ahead of the time it belongs
    // to.
    setTabOrder(cbFlagDataExclusao_, dtpDataExclusao_);
    setTabOrder(dtpDataExclusao_, ckHoraExclusao_);
    setTabOrder(ckHoraExclusao_, dtpHoraExclusao_);
    setTabOrder(dtpHoraExclusao_, cbTipoExclusao_);
    setTabOrder(cbTipoExclusao_, edOrigemExclusao_);
}

void TfrFiltrosExpurgo::p_CfgParaTela(const agent::t_CfgTarefaEspecifica& v_Cfg) {
    set_item(cbFlagDataExclusao_, v_Cfg.v_FiltroFlagDataExclusao);
    dtpDataExclusao_->setDate(to_qdate(v_Cfg.v_FiltroDataExclusao));
    dtpHoraExclusao_->setTime(to_qtime(v_Cfg.v_FiltroHoraExclusao));
    // The time is loaded whether or not its check box is set, so a time that is switched off is
    // still there when the user turns it on.
    ckHoraExclusao_->setChecked(v_Cfg.v_FiltroHabConsHorExclusao);
    set_item(cbTipoExclusao_, v_Cfg.v_FiltroTipoExclusao);
    edOrigemExclusao_->setText(QString::fromStdString(v_Cfg.v_FiltroOrigemExclusao));
}

// Writes only the purge filter fields and leaves the rest of the record alone, so it can be
// applied to a record that other forms fill in as well.
void TfrFiltrosExpurgo::p_TelaParaCfg(agent::t_CfgTarefaEspecifica& v_Cfg) const {
    take_item(cbFlagDataExclusao_, v_Cfg.v_FiltroFlagDataExclusao);
    v_Cfg.v_FiltroDataExclusao = from_qdate(dtpDataExclusao_->date());
    // Stored even when the check box is off; v_FiltroHabConsHorExclusao carries that state
    // separately.
    v_Cfg.v_FiltroHoraExclusao = from_qtime(dtpHoraExclusao_->time());
    v_Cfg.v_FiltroHabConsHorExclusao = ckHoraExclusao_->isChecked();
    take_item(cbTipoExclusao_, v_Cfg.v_FiltroTipoExclusao);
    // The text goes back as shown, so "(QUALQUER)" is stored literally and an empty field as an
    // empty string.
    v_Cfg.v_FiltroOrigemExclusao = edOrigemExclusao_->text().toStdString();
}

} // namespace qorvex::ui
