/*
 * Edits the receive filter of one task record, either as a set of criteria or as the key of a
 * single file. f_EditaFiltroRx() drives the order: p_CfgParaTela() copies the record to the
 * widgets, showEvent() picks the choice from the stored key, accept() checks numbers and dates,
 * and p_TelaParaCfg() copies the widgets back after acceptance. In between, small handlers enable
 * or fill fields that depend on others. The purge criteria live in a child dialog that is loaded
 * and read along with this one.
 */
#include "ui/config/receive_filter_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "ui/common/focus_out.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/combo_item.h"
#include "ui/config/date_text.h"
#include "ui/config/date_text_edit.h"
#include "ui/config/dialog_buttons.h"
#include "ui/config/purge_filter_dialog.h"
#include "ui/config/qt_date_time.h"
#include "ui/config/time_picker.h"
#include "ui/config/upper_case_edit.h"

namespace qorvex::ui {
namespace {

// These status and date numbers are positions in the item lists built in the constructor: 2 is the
// third entry of cbStatus_, while 6 and 7 are "*" and "Int" in cbFlagData_. Reordering those lists
// means changing these too.
constexpr int kStatusQualquer = 0;
constexpr int kStatusNaoRecebidos = 2;
constexpr int kDataQualquer = 6;
constexpr int kDataEntre = 7;
constexpr int kMaxNome = 25;
// Eleven digits can exceed an int, whose largest value, 2147483647, has ten. The length limit
// alone is therefore not enough, and valid_number() checks the value.
constexpr int kMaxNumero = 11;

const QString kQualquer = QStringLiteral("(QUALQUER)");

// A group box titled with the caption, holding one control; the control takes the caption as its
// accessible name, the way the operator sees it.
template <typename W>
W* in_group(QGroupBox* group, W* control) {
    control->setAccessibleName(group->title());
    // The layout is installed on the group itself, so a caller can still reach it through
    // layout(), as is done for the control number's alignment.
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(control);
    return control;
}

QGroupBox* group(QWidget* parent, const QString& title) {
    return new QGroupBox(title, parent);
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = named(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

QLineEdit* number_edit(QWidget* parent, const char* name) {
    auto* edit = named(new QLineEdit(parent), name);
    edit->setMaxLength(kMaxNumero);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0").repeated(16)));
    // The pattern also matches an empty text, so the field can be cleared. Signs and spaces cannot
    // be typed.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QString number_text(int value) {
    // Zero and negative numbers show as an empty field, which number_value() reads back as 0.
    return value < 1 ? QString() : QString::number(value);
}

// Digits only, at most 11 of them: empty reads as 0, and a value past the field's range was
// refused by accept() before this is asked.
int number_value(const QLineEdit* edit) {
    bool ok = false;
    // Parsing in 64 bits keeps an 11-digit text exact, so the comparison with the int limit sees
    // the real number before the cast.
    const qlonglong value = edit->text().toLongLong(&ok);
    return ok && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : 0;
}

QString today_less(int days) {
    // floor() drops the time of day, held in the fraction: a day number of 45000.75 less 3 days
    // gives 44997, a whole date.
    return QString::fromStdString(date_text(std::floor(now()) - days));
}

} // namespace

TfrFiltroRx::TfrFiltroRx(const QString& task_name, QWidget* parent) : QDialog(parent) {
    const QString caption =
        QStringLiteral("Consulta de arquivos para recepção, para a Tarefa ") + task_name;
    setObjectName(QStringLiteral("TfrFiltroRx"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    // The purge dialog is built once, not at each click of its button, so its entries stay in
    // place until p_TelaParaCfg() reads them.
    frFiltrosExpurgo_ = new TfrFiltrosExpurgo(this);

    auto* heading = named(
        new QLabel(QStringLiteral("Receber somente os arquivos disponíveis que sigam os critérios "
                                  "abaixo"),
                   this),
        "lbTitulo");
    const QString criteria =
        QStringLiteral("Filtrar arquivos de acordo com os seguintes critérios");
    // This button and rgIsn_ share the dialog as parent, and Qt makes sibling radio buttons
    // exclusive by default. The sort buttons have another parent and their own group, so they do
    // not take part in this choice.
    rgFiltros_ = named(new QRadioButton(criteria, this), "rgFiltros", criteria);
    rgFiltros_->setChecked(true);
    gbFiltros_ = named(new QGroupBox(this), "gbFiltros", criteria);

    auto* names = group(gbFiltros_, QStringLiteral("Referência para os nomes de arquivos"));
    edRefArquivo_ =
        in_group(names, named(new QLineEdit(QStringLiteral("*.*"), names), "edRefArquivo"));
    auto* kinds = group(gbFiltros_, QStringLiteral("Tipo de arquivos"));
    cbTipoArqCons_ =
        in_group(kinds, combo(kinds, "cbTipoArqCons",
                              {QStringLiteral("Qualquer"), QStringLiteral("Somente Recibos "),
                               QStringLiteral("Exceto Recibos")}));
    auto* control = group(gbFiltros_, QStringLiteral("Número de controle"));
    edNumControl_ = in_group(control, number_edit(control, "edNumControl"));
    // Without the alignment, the layout would offer the whole cell to an edit whose width is
    // capped.
    control->layout()->setAlignment(edNumControl_, Qt::AlignLeft);
    auto* logon = group(gbFiltros_, QStringLiteral("Situação da recepção em relação ao usuário "
                                                   "logado"));
    cbStatus_ = in_group(logon, combo(logon, "cbStatus",
                                      {QStringLiteral("Qualquer situação"),
                                       QStringLiteral("Já Recebidos pelo usuário logado"),
                                       QStringLiteral("Não Recebidos ainda pelo usuário logado")}));
    auto* recipient = group(gbFiltros_, QStringLiteral("Situação da recepção em relação ao "
                                                       "destinatário"));
    cbStatusDestinatario_ = in_group(
        recipient,
        combo(recipient, "cbStatusDestinatario",
              {QStringLiteral("Qualquer situação"),
               QStringLiteral("Já Recebidos pelo usuário/grupo do campo 'Destinatário'"),
               QStringLiteral("Não Recebidos ainda pelo usuário/grupo do campo 'Destinatário'")}));
    auto* origin = group(gbFiltros_, QStringLiteral("Usuário Remetente (Origem)"));
    edOrigem_ = in_group(origin, upper_case_edit(origin, "edOrigem", QString()));
    edOrigem_->setMaxLength(kMaxNome);
    auto* destination = group(gbFiltros_, QStringLiteral("Usuário Destinatário"));
    edDestino_ = in_group(destination, upper_case_edit(destination, "edDestino", QString()));
    edDestino_->setMaxLength(kMaxNome);

    // All the date widgets sit in this group, with the interval's end in a nested box that can be
    // disabled as a whole.
    auto* date = group(gbFiltros_, QStringLiteral("Data de envio do arquivo ao sistema"));
    cbFlagData_ = combo(date, "cbFlagData",
                        {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="),
                         QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("<>"),
                         QStringLiteral("*"), QStringLiteral("Int")});
    cbFlagData_->setAccessibleName(date->title());
    dtpDataRef_ = date_text_edit(date, "dtpDataRef", date->title());
    const QString today_caption = QStringLiteral("Hoje menos dias");
    ckDataHoje_ =
        named(new QCheckBox(QStringLiteral("Hoje menos"), date), "ckDataHoje", today_caption);
    edDiasDifData_ = named(new QSpinBox(date), "edDiasDifData", today_caption);
    // The limit is well above the spin box's default of 99, so it must be set before a larger
    // stored day count is loaded.
    edDiasDifData_->setRange(0, 9999);
    edDiasDifData_->setEnabled(false);
    // time_picker() also hands back its check box through the pointer argument, so it must run
    // before ckHoraEntrada_ is placed in the row or connected.
    dtpHoraEntrada_ =
        time_picker(date, "dtpHoraEntrada", "ckHoraEntrada", QStringLiteral("Horário de entrada"),
                    &ckHoraEntrada_, QStringLiteral("HH:mm:ss"));
    auto* date_row = new QHBoxLayout;
    date_row->addWidget(cbFlagData_);
    date_row->addWidget(dtpDataRef_);
    date_row->addWidget(ckDataHoje_);
    date_row->addWidget(edDiasDifData_);
    date_row->addWidget(new QLabel(QStringLiteral("dias"), date));
    date_row->addWidget(ckHoraEntrada_);
    date_row->addWidget(dtpHoraEntrada_);
    date_row->addStretch();
    const QString final_caption = QStringLiteral("Data final pesquisa intervalo");
    gbDataFinal_ = named(new QGroupBox(final_caption, date), "gbDataFinal", final_caption);
    dtpDataRefFinal_ = date_text_edit(gbDataFinal_, "dtpDataRefFinal", final_caption);
    dtpHoraEntradaFinal_ =
        named(new QTimeEdit(gbDataFinal_), "dtpHoraEntradaFinal", QStringLiteral("Horário final"));
    dtpHoraEntradaFinal_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* final_row = new QHBoxLayout(gbDataFinal_);
    final_row->addWidget(dtpDataRefFinal_);
    final_row->addWidget(dtpHoraEntradaFinal_);
    final_row->addStretch();
    auto* date_layout = new QVBoxLayout(date);
    date_layout->addLayout(date_row);
    date_layout->addWidget(gbDataFinal_);

    auto* purged = group(gbFiltros_, QStringLiteral("Pesquisa arquivos excluídos"));
    const QString purged_caption = QStringLiteral("Somente consultar arquivos em expurgo ");
    ckPesquisaExpurgo_ =
        named(new QCheckBox(purged_caption, purged), "ckPesquisaExpurgo", purged_caption);
    const QString purge_button = QStringLiteral("Filtros de expurgo...");
    btFiltrosExpurgo_ =
        named(new QPushButton(purge_button, purged), "btFiltrosExpurgo", purge_button);
    auto* purged_row = new QHBoxLayout(purged);
    purged_row->addWidget(ckPesquisaExpurgo_);
    purged_row->addWidget(btFiltrosExpurgo_);
    purged_row->addStretch();

    const QString order_caption = QStringLiteral("Ordenar consulta");
    auto* order = named(new QGroupBox(order_caption, gbFiltros_), "rgOrdenar", order_caption);
    rgOrdenar_ = new QButtonGroup(order);
    auto* order_row = new QHBoxLayout(order);
    int id = 0;
    for (const QString& item : {QStringLiteral("No Servidor"), QStringLiteral("No Tratador"),
                                QStringLiteral("Não ordenar")}) {
        auto* button = new QRadioButton(item, order);
        button->setObjectName(QStringLiteral("rgOrdenar%1").arg(id));
        button->setAccessibleName(item);
        // The ids run 0, 1, 2 in the order of the captions and are stored as they are in
        // v_FiltroOrdenar, so a new caption belongs at the end.
        rgOrdenar_->addButton(button, id++);
        order_row->addWidget(button);
    }
    order_row->addStretch();
    rgOrdenar_->button(0)->setChecked(true);

    auto* criteria_grid = new QGridLayout(gbFiltros_);
    criteria_grid->addWidget(names, 0, 0);
    criteria_grid->addWidget(kinds, 0, 1);
    criteria_grid->addWidget(control, 0, 2);
    criteria_grid->addWidget(logon, 1, 0, 1, 2);
    criteria_grid->addWidget(recipient, 2, 0, 1, 2);
    criteria_grid->addWidget(origin, 1, 2);
    criteria_grid->addWidget(destination, 2, 2);
    criteria_grid->addWidget(date, 3, 0, 1, 3);
    criteria_grid->addWidget(purged, 4, 0, 1, 2);
    criteria_grid->addWidget(order, 4, 2);

    const QString single = QStringLiteral("Arquivo específico");
    rgIsn_ = named(new QRadioButton(single, this), "rgIsn", single);
    gbIsn_ = named(new QGroupBox(this), "gbIsn", single);
    const QString key_caption = QStringLiteral("Chave (ISN):");
    edIsn_ = number_edit(gbIsn_, "edIsn");
    edIsn_->setAccessibleName(key_caption);
    auto* key_row = new QHBoxLayout(gbIsn_);
    key_row->addWidget(new QLabel(key_caption, gbIsn_));
    key_row->addWidget(edIsn_);
    key_row->addStretch();
    // Matches rgFiltros_ being checked at the start; apply_choice() keeps the two boxes opposite
    // from then on.
    gbIsn_->setEnabled(false);

    // Buttons straight on the dialog: a search by name from here meets them before the purge
    // dialog's, which are named alike.
    const DialogButtons buttons = ok_cancel_row(this, "btOk", "btCancel");
    // The OK button goes through the overridden accept(), so the checks there decide whether the
    // dialog closes.
    connect(buttons.ok, &QPushButton::clicked, this, &TfrFiltroRx::accept);
    auto* main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addWidget(rgFiltros_);
    main->addWidget(gbFiltros_);
    main->addWidget(rgIsn_);
    main->addWidget(gbIsn_);
    main->addLayout(buttons.row);

    QWidget* const order_of_tabs[] = {rgFiltros_,
                                      edRefArquivo_,
                                      cbTipoArqCons_,
                                      edNumControl_,
                                      cbStatus_,
                                      cbStatusDestinatario_,
                                      edOrigem_,
                                      edDestino_,
                                      cbFlagData_,
                                      dtpDataRef_,
                                      ckDataHoje_,
                                      edDiasDifData_,
                                      ckHoraEntrada_,
                                      dtpHoraEntrada_,
                                      dtpDataRefFinal_,
                                      dtpHoraEntradaFinal_,
                                      ckPesquisaExpurgo_,
                                      btFiltrosExpurgo_,
                                      rgOrdenar_->button(0),
                                      rgOrdenar_->button(1),
                                      rgOrdenar_->button(2),
                                      rgIsn_,
                                      edIsn_,
                                      buttons.ok,
                                      buttons.cancel};
    // Links neighbours in pairs, the first being rgFiltros_ to edRefArquivo_. Going through the
    // array in order matters, because each call places the second widget right after the first.
    for (std::size_t i = 1; i < std::size(order_of_tabs); ++i) {
        setTabOrder(order_of_tabs[i - 1], order_of_tabs[i]);
    }

    // The resource's enabling until the first change: the final date and the purge button wait
    // for their rules; p_CfgParaTela applies the rules to what it loads.
    gbDataFinal_->setEnabled(false);
    // The final time sits inside gbDataFinal_ but has its own switch too: it can be edited when
    // "Int" is chosen and the entry time is ticked, not with one of them alone.
    dtpHoraEntradaFinal_->setEnabled(false);
    btFiltrosExpurgo_->setEnabled(false);

    // These two use clicked, which setChecked() does not emit. The resets in their handlers
    // therefore do not run when showEvent() sets the choice from the stored key.
    connect(rgIsn_, &QRadioButton::clicked, this, [this] { rgIsnClick(); });
    connect(rgFiltros_, &QRadioButton::clicked, this, [this] { rgFiltrosClick(); });
    // Closing the dialog takes the focus away too, so "OK" by Return still applies these rules
    // before the record is written.
    on_focus_out(edOrigem_, [this] { edOrigemExit(); });
    on_focus_out(edDestino_, [this] { edDestinoExit(); });
    for (QLineEdit* edit : {dtpDataRef_, dtpDataRefFinal_}) {
        on_focus_out(edit, [edit] {
            // A text that does not read as a date is left as typed, for valid_date() to report at
            // OK.
            if (const auto completed = completed_date_text(edit->text().toStdString())) {
                edit->setText(QString::fromStdString(*completed));
            }
        });
    }
    connect(cbFlagData_, &QComboBox::currentIndexChanged, this, [this] { cbFlagDataChange(); });
    connect(cbTipoArqCons_, &QComboBox::currentIndexChanged, this, [this] { cbFlagDataChange(); });
    // toggled, unlike clicked, also fires when the code sets the box, so loading a record updates
    // the final time as well.
    connect(ckHoraEntrada_, &QCheckBox::toggled, this, [this] { dtpHoraEntradaChange(); });
    connect(ckDataHoje_, &QCheckBox::clicked, this, [this] { ckDataHojeClick(); });
    connect(edDiasDifData_, &QSpinBox::valueChanged, this, [this] { edDiasDifDataChange(); });
    connect(ckPesquisaExpurgo_, &QCheckBox::clicked, this, [this] { ckPesquisaExpurgoClick(); });
    connect(btFiltrosExpurgo_, &QPushButton::clicked, frFiltrosExpurgo_, &QDialog::exec);
}

void TfrFiltroRx::p_CfgParaTela(const agent::t_CfgTarefaEspecifica& v_Cfg) {
    // The three blockers last until this method returns. They stop the change handlers from acting
    // on a half-loaded record; the calls at the end apply the rules once everything is in place.
    const QSignalBlocker flag_quiet(cbFlagData_);
    const QSignalBlocker kind_quiet(cbTipoArqCons_);
    const QSignalBlocker days_quiet(edDiasDifData_);
    edRefArquivo_->setText(QString::fromStdString(v_Cfg.v_FiltroRefArq));
    set_item(cbTipoArqCons_, v_Cfg.v_FiltroTipoArqCons);
    edNumControl_->setText(number_text(v_Cfg.v_FiltroNumControle));
    set_item(cbStatus_, v_Cfg.v_FiltroStatusLogon);
    set_item(cbStatusDestinatario_, v_Cfg.v_FiltroStatusDest);
    edOrigem_->setText(QString::fromStdString(v_Cfg.v_FiltroOrigem));
    edDestino_->setText(QString::fromStdString(v_Cfg.v_FiltroDestino));
    set_item(cbFlagData_, v_Cfg.v_FiltroFlagData);
    dtpDataRef_->setText(QString::fromStdString(v_Cfg.v_filtroDataRef));
    ckDataHoje_->setChecked(v_Cfg.v_FiltroDataHoje);
    edDiasDifData_->setValue(v_Cfg.v_FiltroDiasDifData);
    dtpHoraEntrada_->setTime(to_qtime(v_Cfg.v_FiltroHorarioEntrada));
    ckHoraEntrada_->setChecked(v_Cfg.v_FiltroHabHorarioEntrada);
    dtpDataRefFinal_->setText(QString::fromStdString(v_Cfg.v_FiltroDataRefFinal));
    dtpHoraEntradaFinal_->setTime(to_qtime(v_Cfg.v_FiltroHorarioEntradaFinal));
    ckPesquisaExpurgo_->setChecked(v_Cfg.v_FiltroPesquisaExpurgo);
    if (QAbstractButton* order = rgOrdenar_->button(v_Cfg.v_FiltroOrdenar)) {
        order->setChecked(true);
    } else {
        // A value no button stands for is kept: p_TelaParaCfg finds no button checked.
        rgOrdenar_->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is off
        // during this loop and back on after it.
        for (QAbstractButton* button : rgOrdenar_->buttons()) {
            button->setChecked(false);
        }
        rgOrdenar_->setExclusive(true);
    }
    // The key is loaded like any other field here; the choice it implies is made later, in
    // showEvent().
    edIsn_->setText(number_text(v_Cfg.v_FiltroIsn));
    frFiltrosExpurgo_->p_CfgParaTela(v_Cfg);
    // A stored "Int", purge search or count back from today opens ready to edit, rather than
    // locked until the operator changes the very choice it depends on.
    cbFlagDataChange();
    dtpHoraEntradaChange();
    // With the box ticked, this replaces the stored reference date by today less the stored days:
    // a record saved a week ago with 2 days opens on the day before yesterday.
    ckDataHojeClick();
    // Called by hand because the box is connected through clicked, which setChecked() above did
    // not emit.
    ckPesquisaExpurgoClick();
}

// Call this after accept() has passed: number_value() turns a number above the int range into 0
// without a message.
void TfrFiltroRx::p_TelaParaCfg(agent::t_CfgTarefaEspecifica& v_Cfg) const {
    v_Cfg.v_FiltroRefArq = edRefArquivo_->text().toStdString();
    take_item(cbTipoArqCons_, v_Cfg.v_FiltroTipoArqCons);
    v_Cfg.v_FiltroNumControle = number_value(edNumControl_);
    take_item(cbStatus_, v_Cfg.v_FiltroStatusLogon);
    take_item(cbStatusDestinatario_, v_Cfg.v_FiltroStatusDest);
    v_Cfg.v_FiltroOrigem = edOrigem_->text().toStdString();
    v_Cfg.v_FiltroDestino = edDestino_->text().toStdString();
    take_item(cbFlagData_, v_Cfg.v_FiltroFlagData);
    v_Cfg.v_filtroDataRef = dtpDataRef_->text().toStdString();
    v_Cfg.v_FiltroDataHoje = ckDataHoje_->isChecked();
    // What the spin shows, not its last valid value: an emptied spin counts no days.
    v_Cfg.v_FiltroDiasDifData = edDiasDifData_->cleanText().toInt();
    v_Cfg.v_FiltroHorarioEntrada = from_qtime(dtpHoraEntrada_->time());
    v_Cfg.v_FiltroHabHorarioEntrada = ckHoraEntrada_->isChecked();
    v_Cfg.v_FiltroDataRefFinal = dtpDataRefFinal_->text().toStdString();
    v_Cfg.v_FiltroHorarioEntradaFinal = from_qtime(dtpHoraEntradaFinal_->time());
    v_Cfg.v_FiltroPesquisaExpurgo = ckPesquisaExpurgo_->isChecked();
    // checkedId() is -1 when no button is checked, and the record's own value then stays.
    if (rgOrdenar_->checkedId() >= 0) {
        v_Cfg.v_FiltroOrdenar = rgOrdenar_->checkedId();
    }
    v_Cfg.v_FiltroIsn = number_value(edIsn_);
    frFiltrosExpurgo_->p_TelaParaCfg(v_Cfg);
}

void TfrFiltroRx::showEvent(QShowEvent* event) {
    // Remembers the destination as loaded, before the operator can change it, for rgIsnClick() to
    // put back.
    v_DestAnt = edDestino_->text();
    // The stored key decides the choice; the values stay as stored (the reset of rgIsnClick is
    // the operator's act, not the opening's).
    const bool single = number_value(edIsn_) > 0;
    // A key of 1 or more means a single file; an empty field reads as 0 and selects the criteria.
    rgIsn_->setChecked(single);
    rgFiltros_->setChecked(!single);
    // Setting the radio buttons from code emits no click, so the two boxes are enabled here
    // directly.
    apply_choice();
    QDialog::showEvent(event);
}

void TfrFiltroRx::accept() {
    // Both numbers are checked whichever choice is active, because p_TelaParaCfg() reads both. The
    // first refusal stops the checks, so the operator gets one message at a time.
    if (!valid_number(edNumControl_) || !valid_number(edIsn_)) {
        return;
    }
    if (rgFiltros_->isChecked()) {
        const int flag = cbFlagData_->currentIndex();
        // Dates matter just under the criteria choice. With "*" (6) neither is checked, with "Int"
        // (7) both are, and with a comparison such as "=" (0) the reference date alone is.
        if ((flag != kDataQualquer && !valid_date(dtpDataRef_)) ||
            (flag == kDataEntre && !valid_date(dtpDataRefFinal_))) {
            return;
        }
    }
    QDialog::accept();
}

bool TfrFiltroRx::valid_number(QLineEdit* edit) {
    bool ok = false;
    const qlonglong value = edit->text().toLongLong(&ok);
    // Parsing fails here on an empty field, which is allowed and means 0. Otherwise 2147483647
    // passes and 2147483648 is refused.
    if (!ok || value <= std::numeric_limits<int>::max()) {
        return true;
    }
    // The field's accessible name serves in the message without its colon: "Chave (ISN):" becomes
    // "Chave (ISN)".
    p_Atencao(this, QStringLiteral("%1 acima do limite (%2).")
                        .arg(edit->accessibleName().remove(QLatin1Char(':')),
                             QString::number(std::numeric_limits<int>::max())));
    edit->setFocus();
    return false;
}

bool TfrFiltroRx::valid_date(QLineEdit* edit) {
    // Empty stands for today in the agent; anything else must read as a date.
    if (edit->text().trimmed().isEmpty() || completed_date_text(edit->text().toStdString())) {
        // The check uses the same function as the rule on leaving the field, so a shortened date
        // which that rule would complete is accepted here too.
        return true;
    }
    p_Atencao(this, QStringLiteral("Data inválida: \"%1\"").arg(edit->text()));
    edit->setFocus();
    return false;
}

void TfrFiltroRx::apply_choice() {
    // Disabling a box locks its fields but keeps their values, so p_TelaParaCfg() still reads what
    // they hold.
    gbIsn_->setEnabled(rgIsn_->isChecked());
    gbFiltros_->setEnabled(!rgIsn_->isChecked());
}

// Choosing a single file puts most criteria back to neutral values, with two exceptions: the
// logged-on user's status goes to "not yet received" and the destination returns to the one
// loaded. The file type, control number, sort order and purge search are left alone.
void TfrFiltroRx::rgIsnClick() {
    apply_choice();
    edRefArquivo_->clear();
    cbStatus_->setCurrentIndex(kStatusNaoRecebidos);
    cbStatusDestinatario_->setCurrentIndex(kStatusQualquer);
    edOrigem_->clear();
    edDestino_->setText(v_DestAnt);
    // If this changes the index, it also runs cbFlagDataChange(), which locks the reference date
    // and the interval's end.
    cbFlagData_->setCurrentIndex(kDataQualquer);
}

void TfrFiltroRx::rgFiltrosClick() {
    apply_choice();
    // The key has to go: showEvent() takes any key above 0 as the single-file choice, so a
    // leftover one would reopen the record in the wrong mode. The criteria reset by rgIsnClick()
    // are not brought back.
    edIsn_->clear();
}

void TfrFiltroRx::edOrigemExit() {
    // Here "*" is shorthand for any sender. An empty sender stays empty, while edDestinoExit()
    // fills in an empty destination.
    if (edOrigem_->text().trimmed() == QStringLiteral("*")) {
        edOrigem_->setText(kQualquer);
    }
}

void TfrFiltroRx::edDestinoExit() {
    const QString text = edDestino_->text().trimmed();
    if (text == QStringLiteral("*")) {
        edDestino_->setText(QStringLiteral("TODOS"));
    } else if (text.isEmpty()) {
        edDestino_->setText(kQualquer);
    }
}

// Comparisons 0 to 5 unlock the reference date alone, "*" (6) locks both dates and "Int" (7)
// unlocks both. The file type combo is connected here as well, though its value is not used.
void TfrFiltroRx::cbFlagDataChange() {
    const int flag = cbFlagData_->currentIndex();
    dtpDataRef_->setEnabled(flag != kDataQualquer);
    gbDataFinal_->setEnabled(flag == kDataEntre);
    dtpDataRefFinal_->setEnabled(flag == kDataEntre);
}

void TfrFiltroRx::dtpHoraEntradaChange() {
    // This sets the field's own flag; the box around it must be enabled too before the time can be
    // edited.
    dtpHoraEntradaFinal_->setEnabled(ckHoraEntrada_->isChecked());
}

void TfrFiltroRx::ckDataHojeClick() {
    edDiasDifData_->setEnabled(ckDataHoje_->isChecked());
    // Ticking the box fills in the date at once, without waiting for the day count to change.
    // Unticking it leaves the last computed date in the field, to be edited by hand.
    edDiasDifDataChange();
}

void TfrFiltroRx::edDiasDifDataChange() {
    // Without the tick, the day count must not overwrite a date typed by the operator.
    if (ckDataHoje_->isChecked()) {
        dtpDataRef_->setText(today_less(edDiasDifData_->value()));
    }
}

void TfrFiltroRx::ckPesquisaExpurgoClick() {
    btFiltrosExpurgo_->setEnabled(ckPesquisaExpurgo_->isChecked());
}

// Returns true when the operator accepted and the record was updated. The record is written after
// acceptance, so cancelling leaves it as it was; owner is the dialog's parent.
bool f_EditaFiltroRx(QWidget* owner, agent::t_CfgTarefaEspecifica& tarefa) {
    TfrFiltroRx dialog(QString::fromStdString(tarefa.v_TarefaChave), owner);
    dialog.p_CfgParaTela(tarefa);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    dialog.p_TelaParaCfg(tarefa);
    return true;
}

TfrFiltroRx::~TfrFiltroRx() {
    // The focus is given up while the members are still alive, because the focus-out rules read
    // and write the edits through this object.
    release_focus(this);
}

} // namespace qorvex::ui
