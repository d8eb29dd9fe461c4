/*
 * Shows the panel options as check boxes and hands back what was ticked. The constructor fills the
 * boxes from a PanelOptions, and options() reads them into a new one; nothing is stored here, so
 * the caller must check that the dialog was accepted before using the result. The scroll box
 * exists in one variant only, and its pointer tells the two apart.
 */
#include "ui/panels/cfg_pc_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/dialog_buttons.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"

namespace qorvex::ui {
namespace {

QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption, bool checked) {
    auto* box = named(new QCheckBox(caption, parent), name, caption);
    box->setChecked(checked);
    return box;
}

} // namespace

TfrCfgPC::TfrCfgPC(const PanelOptions& options, bool with_scroll, QWidget* parent)
    : QDialog(parent) {
    const QString caption = QStringLiteral("Configuração Painel de Controle");
    setObjectName(QStringLiteral("TfrCfgPC"));
    setWindowTitle(caption);
    setAccessibleName(caption);
    auto* layout = new QVBoxLayout(this);
    ckCarregaNoLogon_ =
        check_box(this, "ckCarregaNoLogon", QStringLiteral("Carregar este programa após logon"),
                  options.run_at_logon);
    ckMostraAoCarregar_ =
        check_box(this, "ckMostraAoCarregar",
                  QStringLiteral("Mostrar tela de monitoração ao iniciar este programa"),
                  options.show_at_start);
    layout->addWidget(ckCarregaNoLogon_);
    layout->addWidget(ckMostraAoCarregar_);
    // Without the box ckRolagem_ stays null, its default in the class, and options() relies on
    // that.
    if (with_scroll) {
        ckRolagem_ = check_box(this, "ckRolagem",
                               QStringLiteral("Rolagem automática de linhas na exibição de logs"),
                               options.auto_scroll);
        layout->addWidget(ckRolagem_);
    }
    auto* buttons = ok_cancel_buttons(this, "btCancelar");
    auto* help = named(buttons->addButton(QStringLiteral("&Ajuda"), QDialogButtonBox::HelpRole),
                       "btAjuda", QStringLiteral("Ajuda"));
    // The help role closes nothing: the click opens a message over the dialog and the ticks stay
    // as they are.
    connect(help, &QPushButton::clicked, this, [this] {
        p_Atencao(this,
                  QStringLiteral("Carregar após logon: o painel inicia com a sessão do usuário.\n"
                                 "Mostrar tela de monitoração: o painel abre a monitoração ao "
                                 "iniciar."),
                  false);
    });
    layout->addWidget(buttons);
}

PanelOptions TfrCfgPC::options() const {
    PanelOptions options;
    options.run_at_logon = ckCarregaNoLogon_->isChecked();
    options.show_at_start = ckMostraAoCarregar_->isChecked();
    // Without the box this is false whatever the constructor was given, so a caller of that
    // variant must not store it.
    options.auto_scroll = ckRolagem_ != nullptr && ckRolagem_->isChecked();
    return options;
}

} // namespace qorvex::ui
