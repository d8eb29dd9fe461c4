/*
 * Edits one periodicity record through a drop-down that swaps between an interval panel and a
 * schedule panel. A caller loads the record with p_CfgParaTela, the user changes the controls, and
 * p_TelaParaCfg writes them back. The positions of the two drop-downs are the stored type numbers,
 * so the item lists, the enums and the saved records have to agree. Visibility runs one way:
 * cbPerExecChange picks the panel and then calls cbPerTpAgendaChange, which adapts the date
 * picker. Hidden controls keep their values and are saved too.
 */
#include "ui/config/periodicity_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shared/datetime.h"
#include "ui/common/named.h"
#include "ui/config/interval_text.h"
#include "ui/config/qt_date_time.h"
#include "ui/config/time_picker.h"

namespace qorvex::ui {

namespace {

// The values are item positions in cbPerExec_ and are stored as they are in v_TipoPer. Reordering
// the items or the enum would change the meaning of saved records.
enum PerExec : int { perSempre, perIntervalo, perAgendada };
// Same rule for cbPerTpAgenda_ and v_TipoAgenda: agSimples is item 0 and agAnual is item 4, in the
// order of the addItems call.
enum TpAgenda : int { agSimples, agDiaria, agSemanal, agMensal, agAnual };

} // namespace

TfrPerExecucao::TfrPerExecucao(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frPerExecucao"));
    auto* group = named(new QGroupBox(QStringLiteral("Periodicidade"), this), "gbPerExec",
                        QStringLiteral("Periodicidade"));

    cbPerExec_ = named(new QComboBox(group), "cbPerExec", QStringLiteral("Periodicidade"));
    cbPerExec_->addItems({QStringLiteral("Sempre, a cada ativação"),
                          QStringLiteral("Intervalo mínimo entre execuções"),
                          QStringLiteral("Agendada")});
    // Set before the signals are connected, so no handler runs yet; the call at the end of the
    // constructor applies the matching visibility.
    cbPerExec_->setCurrentIndex(perIntervalo);

    pnPerIntervalo_ = named(new QWidget(group), "pnPerIntervalo", QStringLiteral("minutos"));
    edPerIntervalo_ =
        named(new QLineEdit(pnPerIntervalo_), "edPerIntervalo", QStringLiteral("minutos"));
    // Lets through digits and both separators but no sign or letter. It does not ensure a number:
    // an empty field or "1,2,3" also passes, so p_TelaParaCfg has to cope with text that cannot be
    // parsed.
    edPerIntervalo_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9,.]*")), edPerIntervalo_));
    auto* interval_row = new QHBoxLayout(pnPerIntervalo_);
    interval_row->setContentsMargins(0, 0, 0, 0);
    interval_row->addWidget(edPerIntervalo_);
    interval_row->addWidget(new QLabel(QStringLiteral("minutos"), pnPerIntervalo_));
    interval_row->addStretch();

    pnPerAgenda_ = named(new QWidget(group), "pnPerAgenda", QStringLiteral("Execução"));
    cbPerTpAgenda_ =
        named(new QComboBox(pnPerAgenda_), "cbPerTpAgenda", QStringLiteral("Execução"));
    cbPerTpAgenda_->addItems({QStringLiteral("Simples"), QStringLiteral("Diária"),
                              QStringLiteral("Semanal"), QStringLiteral("Mensal"),
                              QStringLiteral("Anual")});
    cbPerTpAgenda_->setCurrentIndex(agSemanal);
    dtpPerDataAgenda_ =
        named(new QDateEdit(QDate::currentDate(), pnPerAgenda_), "dtpPerDataAgenda");
    dtpPerDataAgenda_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The picker asks for the width of its first format; the weekday names are longer.
    {
        // Measured while the picker still shows dd/MM/yyyy, since the sum below takes the width of
        // that text out of the size hint.
        const QFontMetrics metrics = dtpPerDataAgenda_->fontMetrics();
        int longest = metrics.horizontalAdvance(dtpPerDataAgenda_->text());
        for (int day = 1; day <= 7; ++day) {
            longest = std::max(longest, metrics.horizontalAdvance(locale().dayName(day)));
        }
        // Swaps the width of the text for the longest one and keeps the room for frame and arrows:
        // with a hint of 110, a date of 70 and a longest day name of 95, the minimum is 110 - 70 +
        // 95 = 135. As the search starts from the date's own width, the result is not below the
        // hint.
        dtpPerDataAgenda_->setMinimumWidth(dtpPerDataAgenda_->sizeHint().width() -
                                           metrics.horizontalAdvance(dtpPerDataAgenda_->text()) +
                                           longest);
    }
    // The call also hands back the check box through the pointer argument, so it has to come
    // before the rows and the tab order that use ckPerHoraAgenda_. The same holds for the end time
    // below.
    dtpPerHoraAgenda_ =
        time_picker(pnPerAgenda_, "dtpPerHoraAgenda", "ckPerHoraAgenda", QStringLiteral("das"),
                    &ckPerHoraAgenda_, QStringLiteral("HH:mm"));
    dtpPerHoraAgendaFim_ =
        time_picker(pnPerAgenda_, "dtpPerHoraAgendaFim", "ckPerHoraAgendaFim", QStringLiteral("às"),
                    &ckPerHoraAgendaFim_, QStringLiteral("HH:mm"));

    auto* schedule = new QVBoxLayout(pnPerAgenda_);
    schedule->setContentsMargins(0, 0, 0, 0);
    auto* kind_row = new QHBoxLayout;
    kind_row->addWidget(new QLabel(QStringLiteral("Execução"), pnPerAgenda_));
    kind_row->addWidget(cbPerTpAgenda_);
    kind_row->addWidget(dtpPerDataAgenda_);
    kind_row->addStretch();
    auto* hours_row = new QHBoxLayout;
    hours_row->addWidget(new QLabel(QStringLiteral("das"), pnPerAgenda_));
    hours_row->addWidget(ckPerHoraAgenda_);
    hours_row->addWidget(dtpPerHoraAgenda_);
    hours_row->addWidget(new QLabel(QStringLiteral("às"), pnPerAgenda_));
    hours_row->addWidget(ckPerHoraAgendaFim_);
    hours_row->addWidget(dtpPerHoraAgendaFim_);
    hours_row->addStretch();
    schedule->addLayout(kind_row);
    schedule->addLayout(hours_row);

    auto* inner = new QVBoxLayout(group);
    inner->addWidget(cbPerExec_);
    inner->addWidget(pnPerIntervalo_);
    inner->addWidget(pnPerAgenda_);
    inner->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(group);

    // The chain runs through both panels in screen order; Qt skips the hidden controls when Tab is
    // pressed.
    setTabOrder(cbPerExec_, edPerIntervalo_);
    setTabOrder(edPerIntervalo_, cbPerTpAgenda_);
    setTabOrder(cbPerTpAgenda_, dtpPerDataAgenda_);
    setTabOrder(dtpPerDataAgenda_, ckPerHoraAgenda_);
    setTabOrder(ckPerHoraAgenda_, dtpPerHoraAgenda_);
    setTabOrder(dtpPerHoraAgenda_, ckPerHoraAgendaFim_);
    setTabOrder(ckPerHoraAgendaFim_, dtpPerHoraAgendaFim_);

    // Connected once every control exists, because the handlers use both panels and the date
    // picker without checking them.
    connect(cbPerExec_, &QComboBox::currentIndexChanged, this, [this] { cbPerExecChange(); });
    connect(cbPerTpAgenda_, &QComboBox::currentIndexChanged, this,
            [this] { cbPerTpAgendaChange(); });
    // Nothing has fired for the initial selection, so this hides the schedule panel and sets the
    // weekday format for the default type.
    cbPerExecChange();
}

void TfrPerExecucao::p_CfgParaTela(const agent::t_Periodicidade& v_Per) {
    // Both drop-downs stay silent while loading. Otherwise choosing the monthly type would move
    // the old date to January before the stored one arrives; the single call at the end sees the
    // complete record.
    const QSignalBlocker exec_quiet(cbPerExec_);
    const QSignalBlocker kind_quiet(cbPerTpAgenda_);
    cbPerExec_->setCurrentIndex(v_Per.v_TipoPer);
    // Up to 12 significant digits without trailing zeros, so 15 appears as "15". p_TelaParaCfg
    // reads the text with the same locale first.
    edPerIntervalo_->setText(number_locale().toString(v_Per.v_Intervalo, 'g', 12));
    cbPerTpAgenda_->setCurrentIndex(v_Per.v_TipoAgenda);
    dtpPerDataAgenda_->setDate(to_qdate(v_Per.v_DataAgenda));
    dtpPerHoraAgenda_->setTime(to_qtime(v_Per.v_HoraAgenda));
    ckPerHoraAgenda_->setChecked(v_Per.v_HoraChecked);
    dtpPerHoraAgendaFim_->setTime(to_qtime(v_Per.v_HoraAgendaFim));
    ckPerHoraAgendaFim_->setChecked(v_Per.v_HoraFimChecked);
    cbPerExecChange();
}

void TfrPerExecucao::p_TelaParaCfg(agent::t_Periodicidade& v_Per) const {
    v_Per.v_TipoPer = cbPerExec_->currentIndex();
    // Either separator is accepted, whatever the locale: both keys are on the keyboard.
    const QString typed = edPerIntervalo_->text().trimmed();
    bool ok = false;
    // The locale's own reading wins. Only when it fails is the comma turned into a point and the
    // text read in the C locale, where "1,5" becomes "1.5" and gives 1.5.
    double minutes = number_locale().toDouble(typed, &ok);
    if (!ok) {
        minutes =
            QLocale::c().toDouble(QString(typed).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    }
    // Empty or unreadable text is stored as 1 minute, and so is a value that is not finite. A
    // typed 0 is a valid number and stays 0.
    v_Per.v_Intervalo = ok && std::isfinite(minutes) ? minutes : 1;
    v_Per.v_TipoAgenda = cbPerTpAgenda_->currentIndex();
    v_Per.v_DataAgenda = from_qdate(dtpPerDataAgenda_->date());
    v_Per.v_HoraAgenda = from_qtime(dtpPerHoraAgenda_->time());
    v_Per.v_HoraChecked = ckPerHoraAgenda_->isChecked();
    v_Per.v_HoraAgendaFim = from_qtime(dtpPerHoraAgendaFim_->time());
    v_Per.v_HoraFimChecked = ckPerHoraAgendaFim_->isChecked();
}

void TfrPerExecucao::cbPerExecChange() {
    // With perSempre both conditions are false, so neither panel shows.
    pnPerAgenda_->setVisible(cbPerExec_->currentIndex() == perAgendada);
    pnPerIntervalo_->setVisible(cbPerExec_->currentIndex() == perIntervalo);
    cbPerTpAgendaChange();
}

void TfrPerExecucao::cbPerTpAgendaChange() {
    const int kind = cbPerTpAgenda_->currentIndex();
    // A daily schedule needs no date, but the hidden picker keeps its value and p_TelaParaCfg
    // still saves it.
    dtpPerDataAgenda_->setVisible(kind != agDiaria);
    switch (kind) {
    case agSimples:
        dtpPerDataAgenda_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        break;
    case agSemanal:
        // Only the display is cut to the weekday name; the picker still holds, and saves, a full
        // date.
        dtpPerDataAgenda_->setDisplayFormat(QStringLiteral("dddd"));
        break;
    case agMensal: {
        // Only the day counts; January holds every day from 1 to 31, so any of them can be
        // picked, and the stored day is kept.
        const int day = dtpPerDataAgenda_->date().day();
        // 15 July becomes 15 January of the current year. The original month and year are gone
        // from then on, also when another type is chosen afterwards.
        dtpPerDataAgenda_->setDate(QDate(QDate::currentDate().year(), 1, day));
        dtpPerDataAgenda_->setDisplayFormat(QStringLiteral("dd"));
        break;
    }
    case agAnual:
        dtpPerDataAgenda_->setDisplayFormat(QStringLiteral("dd/MMM"));
        break;
    default:
        break;
    }
}

} // namespace qorvex::ui
