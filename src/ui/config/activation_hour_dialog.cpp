/*
 * Fills a small modal form from one hour's entry and builds a new entry from the controls on
 * request. The constructor copies the values in, interval_rule() shows the interval controls only
 * while the own-interval box is checked, and entry() reads the controls back. The dialog keeps no
 * link to the entry it was given, so a cancelled edit changes nothing; the caller copies entry()
 * back after an accepted exec(). An interval of 0 means that the hour has none of its own.
 */
#include "ui/config/activation_hour_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/common/dialog_buttons.h"
#include "ui/common/named.h"

namespace qorvex::ui {

// The index must be 0 (Sunday) to 6 (Saturday): it goes into the table as it is.
QString weekday_name(int weekday) {
    static const char* const kNames[agent::kWeekdays] = {
        "Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
        "Quinta-feira", "Sexta-feira",   "Sábado"};
    // The names hold accented letters in UTF-8; read as Latin-1, "Terça-feira" would come out
    // garbled.
    return QString::fromUtf8(kNames[weekday]);
}

TfrPropJanAtiv::TfrPropJanAtiv(int weekday, int hour, const agent::t_JanHora& entry,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfrPropJanAtiv"));
    setWindowTitle(QStringLiteral("Propriedades da Janela de Ativação"));
    setAccessibleName(windowTitle());
    // Two digits, so weekday 2 and hour 7 give the title "Terça-feira, 07:00 a 07:59".
    const QString hh = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    auto* group = new QGroupBox(weekday_name(weekday) + QStringLiteral(", ") + hh +
                                    QStringLiteral(":00 a ") + hh + QStringLiteral(":59"),
                                this);
    ckAtivar_ =
        named(new QCheckBox(QStringLiteral("Ativar"), group), "ckAtivar", QStringLiteral("Ativar"));
    const auto minute_spin = [group](const char* name, const QString& caption, int low) {
        auto* spin = named(new QSpinBox(group), name, caption);
        spin->setRange(low, 59);
        return spin;
    };
    spMinInicial_ = minute_spin("spMinInicial", QStringLiteral("Minuto Inicial:"), 0);
    spMinFinal_ = minute_spin("spMinFinal", QStringLiteral("Minuto Final:"), 0);
    ckIntervaloDistinto_ = named(
        new QCheckBox(QStringLiteral("Intervalo entre ativações diferente do padrão"), group),
        "ckIntervaloDistinto", QStringLiteral("Intervalo entre ativações diferente do padrão"));
    // Starts at 1, not 0: entry() uses 0 to say that the hour has no interval of its own.
    spIntervalo_ = minute_spin("spIntervalo", QStringLiteral("Ativação a cada minutos"), 1);
    interval_label_ = new QLabel(QStringLiteral("Ativação a cada"), group);

    ckAtivar_->setChecked(entry.v_Ativa);
    spMinInicial_->setValue(entry.v_MinutoInicio);
    spMinFinal_->setValue(entry.v_MinutoFinal);
    // The box is not stored; it is derived from the interval. A stored 15 checks it and shows 15,
    // a stored 0 leaves it unchecked.
    ckIntervaloDistinto_->setChecked(entry.v_Intervalo > 0);
    // An hour without an interval of its own is offered 10 minutes once the box is checked.
    spIntervalo_->setValue(entry.v_Intervalo > 0 ? std::clamp(entry.v_Intervalo, 1, 59) : 10);
    connect(ckIntervaloDistinto_, &QCheckBox::clicked, this, [this] { interval_rule(); });

    auto* form = new QFormLayout;
    form->addRow(spMinInicial_->accessibleName(), spMinInicial_);
    form->addRow(spMinFinal_->accessibleName(), spMinFinal_);
    auto* interval_row = new QHBoxLayout;
    interval_row->addWidget(interval_label_);
    interval_row->addWidget(spIntervalo_);
    interval_row->addWidget(minutes_label_ = new QLabel(QStringLiteral("minutos"), group));
    interval_row->addStretch();
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(ckAtivar_);
    inner->addLayout(form);
    inner->addWidget(ckIntervaloDistinto_);
    inner->addLayout(interval_row);

    auto* buttons = ok_cancel_buttons(this);
    auto* main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addWidget(buttons);
    // setChecked() does not emit clicked(), so the rule is applied once by hand. It has to come
    // after the interval row, where minutes_label_ is created.
    interval_rule();
}

// Hiding leaves the spin box's value alone, so unchecking and checking the box again brings back
// the same number.
void TfrPropJanAtiv::interval_rule() {
    const bool own = ckIntervaloDistinto_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(spIntervalo_), static_cast<QWidget*>(interval_label_),
                       static_cast<QWidget*>(minutes_label_)}) {
        w->setVisible(own);
    }
}

agent::t_JanHora TfrPropJanAtiv::entry() const {
    agent::t_JanHora e;
    e.v_Ativa = ckAtivar_->isChecked();
    e.v_MinutoInicio = static_cast<std::uint16_t>(spMinInicial_->value());
    e.v_MinutoFinal = static_cast<std::uint16_t>(spMinFinal_->value());
    // The hidden spin box still holds a number, so the check box decides: unchecked with 10 in the
    // spin box gives 0.
    e.v_Intervalo = ckIntervaloDistinto_->isChecked() ? spIntervalo_->value() : 0;
    return e;
}

} // namespace qorvex::ui
