/*
 * Edits one additional-processing record: a switch, a choice between program and class, and a name
 * that can be extended with tokens from a picker. Calls to load and save move the record in and
 * out of the controls. Two paths keep the display in step: the radio buttons set the name label
 * through kind_chosen, also when code changes them, while the switch reaches Refresh by itself
 * only on a user's click, so code that sets it has to call Refresh.
 */
#include "ui/config/proc_adic_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/common/named.h"
#include "ui/config/param_picker.h"

namespace qorvex::ui {

TCfgProcAdic::TCfgProcAdic(const char* name, const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent) {
    named(this, name, caption);
    ckExec_ = named(new QCheckBox(QStringLiteral("Executar"), this), "ckExec",
                    QStringLiteral("Executar"));
    rbPrograma_ = named(new QRadioButton(QStringLiteral("Programa"), this), "rbPrograma",
                        QStringLiteral("Programa"));
    rbClasse_ = named(new QRadioButton(QStringLiteral("Classe"), this), "rbClasse",
                      QStringLiteral("Classe"));
    lbNome_ = named(new QLabel(QStringLiteral("Nome:"), this), "lbNome");
    edNome_ = named(new QLineEdit(this), "edNome", QStringLiteral("Nome"));
    lbNome_->setBuddy(edNome_);
    btParam_ =
        named(new QPushButton(QStringLiteral("+"), this), "btParam", QStringLiteral("Parâmetros"));
    btParam_->setToolTip(QStringLiteral("Parâmetros"));
    btParam_->setFixedWidth(btParam_->fontMetrics().horizontalAdvance(QStringLiteral("+")) + 16);

    auto* row = new QHBoxLayout(this);
    row->addWidget(ckExec_);
    row->addWidget(rbPrograma_);
    row->addWidget(rbClasse_);
    row->addWidget(lbNome_);
    row->addWidget(edNome_, 1);
    row->addWidget(btParam_);
    // The name comes first for the keyboard, then the switches that steer it.
    setTabOrder(edNome_, ckExec_);
    setTabOrder(ckExec_, rbPrograma_);
    setTabOrder(rbPrograma_, rbClasse_);
    setTabOrder(rbClasse_, btParam_);

    // The clicked signal comes from user action and not from setChecked, which is why the
    // constructor and load call Refresh themselves.
    connect(ckExec_, &QCheckBox::clicked, this, [this] { Refresh(); });
    // toggled also fires for the button being switched off, so the test on "on" makes one change
    // of choice set the label once.
    connect(rbPrograma_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            kind_chosen(true);
        }
    });
    connect(rbClasse_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            kind_chosen(false);
        }
    });
    connect(btParam_, &QPushButton::clicked, this, [this] {
        // The picker is modal and lives only for this click. Each token brings its own leading
        // blank, so "cmd" with tokens A and B becomes "cmd A B"; cancelling leaves the name alone.
        TfrmCampos picker(this);
        if (picker.exec() == QDialog::Accepted) {
            edNome_->setText(edNome_->text() + picker.selected_tokens());
        }
    });
    ckExec_->setChecked(true);
    // Done after the connections so that toggled fires and gives the label its "Comando:" text.
    rbPrograma_->setChecked(true);
    Refresh();
}

void TCfgProcAdic::kind_chosen(bool program) {
    lbNome_->setText(program ? QStringLiteral("Comando:") : QStringLiteral("Nome Classe:"));
    btParam_->show();
}

void TCfgProcAdic::Refresh() {
    const bool on = ckExec_->isChecked();
    // The switch itself is not in the list; disabling it too would leave no way to turn the
    // setting on again.
    for (QWidget* w :
         std::initializer_list<QWidget*>{rbPrograma_, rbClasse_, lbNome_, edNome_, btParam_}) {
        w->setEnabled(on);
    }
}

void TCfgProcAdic::load(const agent::t_CfgProcAdic& v_Cfg) {
    ckExec_->setChecked(v_Cfg.v_Executar);
    edNome_->setText(QString::fromStdString(v_Cfg.v_Nome));
    // The two radio buttons exclude each other as siblings, so checking one is enough. A type
    // other than 0 or 1 keeps the current choice, and save then writes that choice.
    if (v_Cfg.v_TipoExec == 1) {
        rbClasse_->setChecked(true);
    } else if (v_Cfg.v_TipoExec == 0) {
        rbPrograma_->setChecked(true);
    }
    Refresh();
}

void TCfgProcAdic::save(agent::t_CfgProcAdic& v_Cfg) const {
    // The name and type are saved even with the switch off, so they are still there when it is
    // turned on again.
    v_Cfg.v_Executar = ckExec_->isChecked();
    v_Cfg.v_Nome = edNome_->text().toStdString();
    v_Cfg.v_TipoExec = rbClasse_->isChecked() ? 1 : 0;
}

} // namespace qorvex::ui
