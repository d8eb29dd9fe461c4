#include "ui/config/config_generico.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shared/ini.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"

namespace qorvex::ui {

namespace {

QPushButton* bottom_button(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint) {
    auto* b = named(new QPushButton(caption, parent), name, caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

TfrConfigGenerico::TfrConfigGenerico(agent::AgentConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("TfrConfigGenerico"));
    setWindowTitle(QStringLiteral("Configurações Gerais Agente Quorvanel"));
    setAccessibleName(windowTitle());

    pcOperacao = named(new QTabWidget(this), "pcOperacao");

    auto* btOk = bottom_button(this, "btOk", QStringLiteral("OK"),
                               QStringLiteral("Salva edições pendentes, fecha tela e RETORNA."));
    auto* btAplicar =
        bottom_button(this, "btAplicar", QStringLiteral("Aplicar"),
                      QStringLiteral("Salva edições pendentes e permanece nesta tela"));
    auto* btCancel =
        bottom_button(this, "btCancel", QStringLiteral("Cancelar"),
                      QStringLiteral("Cancela as edições PENDENTES, fecha tela e RETORNA"));
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, [this] {
        if (f_SalvaConfiguracao()) {
            done(mrOk);
        }
    });
    connect(btAplicar, &QPushButton::clicked, this, [this] { f_SalvaConfiguracao(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btAplicar);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pcOperacao, 1);
    main->addLayout(buttons);

    FormCreate();
}

void TfrConfigGenerico::FormCreate() {
    config_.p_CarregaConfiguracaoGenerica();
    rec_ = *config_.v_CfgMonGenerico();
    v_JanelasAtivacaoAux = rec_.v_JanelasAtivacao;
}

bool TfrConfigGenerico::f_SalvaConfiguracao() {
    rec_.v_JanelasAtivacao = v_JanelasAtivacaoAux;
    p_ZeraErrosIni();
    if (config_.p_RegravaConfiguracaoGenerica(rec_) && v_QtdErrosIni == 0) {
        return true;
    }
    p_Atencao(this, QStringLiteral("Erro ao gravar configuração. Por favor, verifique permissões "
                                   "do usuário nas pastas de configuração: ") +
                        QString::fromStdString(f_MensagemErroSistema(v_UltimoErroIni)));
    return false;
}

} // namespace qorvex::ui
