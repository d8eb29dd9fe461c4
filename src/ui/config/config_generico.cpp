#include "ui/config/config_generico.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/ini.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/task_list_frame.h"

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
    frListaDeTarefasCfg = new TfrListaDeTarefasCfg(config_, rec_.v_ModoExibicaoTarefasCfg, this);
    auto* tsTarefas = named(new QWidget(pcOperacao), "tsTarefas", QStringLiteral("Tarefas"));
    (new QVBoxLayout(tsTarefas))->addWidget(frListaDeTarefasCfg);
    pcOperacao->addTab(tsTarefas, QStringLiteral("Tarefas"));
    // The task list's tool bar already holds btNovo; the form adds the version button.
    auto* btSobre = named(new QToolButton(this), "btSobre", QStringLiteral("Sobre"));
    btSobre->setToolTip(QStringLiteral("Sobre"));
    btSobre->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btSobre->setAutoRaise(true);
    frListaDeTarefasCfg->tool_bar()->insertWidget(6, btSobre);
    connect(btSobre, &QToolButton::clicked, this, [this] {
        p_MostraMensagem(QStringLiteral("Quorvanel - Agente Tratador de Arquivos - Versão ") +
                             QString::fromStdString(f_VersaoPrograma()),
                         false, windowTitle(), 400, Qt::AlignHCenter, this);
    });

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
    frListaDeTarefasCfg->p_PreencheListaDeTarefas();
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
