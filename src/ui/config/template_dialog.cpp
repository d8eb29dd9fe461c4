/*
 * Builds a modal-ready window with the variables on top, the template text in the middle and a
 * close button at the foot. Everything happens in the constructor, and the widgets belong to the
 * dialog, which deletes them with itself.
 */
#include "ui/config/template_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/named.h"

namespace qorvex::ui {

TfrGabarito::TfrGabarito(const QString& gabarito, const QString& variaveis, QWidget* parent)
    : QDialog(parent) {
    const QString caption = QStringLiteral("Gabarito de protocolo");
    setObjectName(QStringLiteral("TfrGabarito"));
    setWindowTitle(caption);
    setAccessibleName(caption);

    const QString variables_caption = QStringLiteral("Variáveis externas:");
    auto* lbVariaveis = named(new QLabel(variables_caption, this), "lbVariaveis");
    auto* stVariaveis = named(new QLabel(variaveis, this), "stVariaveis", variables_caption);
    // A label's text cannot be selected by default; this lets the operator copy the variables.
    stVariaveis->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* memGabarito = named(new QPlainTextEdit(gabarito, this), "memGabarito", caption);
    memGabarito->setReadOnly(true);
    // Template lines stay whole and scroll sideways, so their layout is not changed by the
    // window's width.
    memGabarito->setLineWrapMode(QPlainTextEdit::NoWrap);
    memGabarito->setMinimumSize(420, 260);
    auto* btFechar = named(new QPushButton(QStringLiteral("Fechar"), this), "btFechar",
                           QStringLiteral("Fechar"));
    // Enter presses this button.
    btFechar->setDefault(true);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(lbVariaveis);
    top->addWidget(stVariaveis, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(btFechar);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    // The stretch of 1 gives the text all the extra height when the window grows.
    main->addWidget(memGabarito, 1);
    main->addLayout(foot);
}

} // namespace qorvex::ui
