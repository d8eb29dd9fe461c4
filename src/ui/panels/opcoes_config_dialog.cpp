/*
 * Lets the user pick one name from a list and returns its position. The caller runs the dialog
 * and, once it is accepted, reads selected(), an index into the names it passed in.
 */
#include "ui/panels/opcoes_config_dialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/named.h"

namespace qorvex::ui {

TfrOpcoesConfig::TfrOpcoesConfig(const QStringList& names, int selected, QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    const QString caption = QStringLiteral("Configuração Tratador");
    setObjectName(QStringLiteral("TfrOpcoesConfig"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    cbNomeConfig_ = named(new QComboBox(this), "cbNomeConfig", QStringLiteral("Configuração"));
    cbNomeConfig_->addItems(names);
    // Room for a configuration's name, whatever the font.
    cbNomeConfig_->setMinimumContentsLength(30);
    // A stored index from a longer list than today's starts at the first entry.
    cbNomeConfig_->setCurrentIndex(selected >= 0 && selected < names.size() ? selected : 0);
    auto* show = named(new QPushButton(QStringLiteral("Mostra Configuração"), this),
                       "btMostraConfig", QStringLiteral("Mostra Configuração"));
    show->setDefault(true);
    // The button is the accepting way out; closing the window or pressing Escape rejects.
    connect(show, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbNomeConfig_);
    layout->addWidget(show);
}

int TfrOpcoesConfig::selected() const {
    // This is -1 when the list of names was empty, so the caller has to check the range.
    return cbNomeConfig_->currentIndex();
}

} // namespace qorvex::ui
