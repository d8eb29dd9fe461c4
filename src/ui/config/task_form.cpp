#include "ui/config/task_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shared/files.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "ui/common/file_edit.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/common/screen_fit.h"
#include "ui/config/config_write.h"
#include "ui/config/ftp_frame.h"
#include "ui/config/protocol_templates.h"
#include "ui/config/quorvanel_cfg_file.h"
#include "ui/config/quorvanel_config_dialog.h"
#include "ui/config/radio_group.h"
#include "ui/config/receive_filter_dialog.h"
#include "ui/config/tab_marking.h"

namespace qorvex::ui {

namespace {

const QString kCaption = QStringLiteral("Configurações específicas para a tarefa");

QPushButton* bottom_button(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint) {
    auto* b = named(new QPushButton(caption, parent), name, caption);
    b->setToolTip(hint);
    // A push button in a QDialog is auto-default unless told otherwise, so Enter in an edit could
    // press one of these and save or close the form.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrConfigEspec::TfrConfigEspec(agent::AgentConfig& config, const QString& tarefa, QWidget* parent)
    : QDialog(parent), v_TarefaEspec(tarefa), config_(config) {
    setObjectName(QStringLiteral("TfrConfigEspec"));
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    edDescricaoTarefa =
        named(new QLineEdit(this), "edDescricaoTarefa", QStringLiteral("Descrição da tarefa: "));
    head_fields_.text(edDescricaoTarefa, &agent::t_CfgTarefaEspecifica::v_DescricaoTarefa);
    auto* description = new QHBoxLayout;
    auto* description_label = new QLabel(QStringLiteral("Descrição da tarefa: "), this);
    description_label->setBuddy(edDescricaoTarefa);
    description->addWidget(description_label);
    description->addWidget(edDescricaoTarefa, 1);

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(build_upload_page(), QStringLiteral("Envio via Quorvanel"));
    PageControl1->addTab(build_download_page(), QStringLiteral("Recepção via Quorvanel"));
    PageControl1->addTab(build_commands_page(), QStringLiteral("Execução de Comandos"));
    PageControl1->addTab(build_ftp_upload_page(), QStringLiteral("Envio via FTP"));
    PageControl1->addTab(build_ftp_download_page(), QStringLiteral("Recepção via FTP"));
    PageControl1->addTab(build_connections_page(), QStringLiteral("Conexões e Sessões"));
    PageControl1->setCurrentIndex(0);

    auto* btOk = bottom_button(this, "btOk", QStringLiteral("OK"),
                               QStringLiteral("Salva edições pendentes, fecha tela e RETORNA."));
    auto* btAplicar =
        bottom_button(this, "btAplicar", QStringLiteral("Aplicar"),
                      QStringLiteral("Salva edições pendentes e permanece nesta tela"));
    auto* btCancelar =
        bottom_button(this, "btCancelar", QStringLiteral("Cancelar"),
                      QStringLiteral("Cancela as edições PENDENTES, fecha tela e RETORNA"));
    connect(btOk, &QPushButton::clicked, this, [this] {
        if (f_SalvaConfiguracao()) {
            done(mrOk);
        }
    });
    connect(btAplicar, &QPushButton::clicked, this, [this] { f_SalvaConfiguracao(); });
    connect(btCancelar, &QPushButton::clicked, this, &TfrConfigEspec::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btAplicar);
    buttons->addWidget(btCancelar);

    auto* main = new QVBoxLayout(this);
    main->addLayout(description);
    main->addWidget(PageControl1, 1);
    main->addLayout(buttons);
    const QSize natural = sizeHint();
    scroll_pages(PageControl1);
    fit_to_screen(this, natural);

    set_quorvanel_config_editor([](QWidget* owner, const QString& file) {
        TfrCfgQuorvanel editor(file, owner);
        editor.exec();
    });
    for (QTabWidget* tabs : findChildren<QTabWidget*>()) {
        mark_active_tab(tabs);
    }
}

void TfrConfigEspec::set_quorvanel_config_editor(QuorvanelConfigEditor editor) {
    cfg_file_->set_editor(std::move(editor));
}

void TfrConfigEspec::reject() {
    done(mrCancel);
}

void TfrConfigEspec::showEvent(QShowEvent* event) {
    // Showing the form again after it was hidden must not reload, or edits not yet saved would be
    // lost. A caller's earlier FormShow counts as the load too.
    if (!loaded_) {
        FormShow();
    }
    QDialog::showEvent(event);
}

void TfrConfigEspec::FormShow() {
    loaded_ = true;
    v_Ativando = true;
    v_CfgTarefaEspecifica = {};
    config_.p_CarregaConfiguracaoEspecifica(v_TarefaEspec.toStdString(), v_CfgTarefaEspecifica);
    on_file_ = v_CfgTarefaEspecifica;
    file_seen_ = task_file_now();
    const agent::t_CfgTarefaEspecifica& rec = v_CfgTarefaEspecifica;
    ftp_fields_.load(rec);
    head_fields_.load(rec);
    rest_fields_.load(rec);
    frameCfgFTP1->p_CfgParaTela(v_CfgTarefaEspecifica.v_CfgFtp);
    switch (rec.v_EnvioProtoc) {
    case agent::epConforme:
        rgProtConforme->setChecked(true);
        break;
    case agent::epEspecifico:
        rgProtEspecifico->setChecked(true);
        break;
    default:
        rgProtNao->setChecked(true);
        break;
    }
    cfg_file_->setText(QString::fromStdString(rec.v_NomeCfgQuorvanel));
    cfg_file_->show_default_when_empty();
    v_Ativando = false;
    p_AplicaRegras();
    if (rgProtEspecifico->isChecked()) {
        p_PreencheGabaritos(false);
    }
    setWindowTitle(kCaption + QLatin1Char(' ') + v_TarefaEspec);
}

std::optional<platform::FileIdentity> TfrConfigEspec::task_file_now() const {
    platform::FileIdentity identity;
    if (platform::file_identity(config_.task_file(v_TarefaEspec.toStdString()), identity) != 0) {
        return std::nullopt;
    }
    return identity;
}

bool TfrConfigEspec::saved_elsewhere() const {
    // A file nobody wrote since: settings left out of it take defaults of the moment (today's
    // date, the time), so two loads of it need not be equal.
    if (task_file_now() == file_seen_) {
        return false;
    }
    agent::t_CfgTarefaEspecifica now;
    config_.p_CarregaConfiguracaoEspecifica(v_TarefaEspec.toStdString(), now);
    // The dates change with every save, one that changed nothing included.
    agent::t_CfgTarefaEspecifica then = on_file_;
    now.v_DataCriacao = then.v_DataCriacao = 0;
    now.v_DataAlteracao = then.v_DataAlteracao = 0;
    return !(now == then);
}

bool TfrConfigEspec::f_SalvaConfiguracao() {
    if (!may_write_over(this, saved_elsewhere(),
                        QStringLiteral("A tarefa \"") + v_TarefaEspec + QLatin1Char('"'),
                        [this] { FormShow(); })) {
        return false;
    }
    agent::t_CfgTarefaEspecifica& rec = v_CfgTarefaEspecifica;
    ftp_fields_.save(rec);
    frameCfgFTP1->p_TelaParaCfg(rec.v_CfgFtp);
    head_fields_.save(rec);

    rec.v_NomeCfgQuorvanel = cfg_file_->text().toStdString();
    if (control_file_missing(this, rec.v_NomeCfgQuorvanel)) {
        show_connection_page(false);
        cfg_file_->focus_edit();
        return false;
    }

    rec.v_EnvioProtoc = rgProtEspecifico->isChecked() ? agent::epEspecifico
                        : rgProtConforme->isChecked() ? agent::epConforme
                                                      : agent::epNao;
    if (cbListaGabaritos->currentIndex() >= 0) {
        rec.v_CodProtocoloEspecifico = f_CodigoItemGabarito(cbListaGabaritos->currentText());
    } else if (rec.v_EnvioProtoc == agent::epEspecifico) {
        // A specific protocol with no template named would send nothing the peer can use.
        rec.v_EnvioProtoc = agent::epNao;
    }

    rest_fields_.save(rec);

    const bool written = write_configuration(this, [&] {
        return config_.p_RegravaConfiguracaoEspecifica(v_TarefaEspec.toStdString(), rec);
    });
    if (written) {
        on_file_ = {};
        config_.p_CarregaConfiguracaoEspecifica(v_TarefaEspec.toStdString(), on_file_);
        file_seen_ = task_file_now();
    }
    return written;
}

// Sets the dependent controls straight from the loaded values, since choosing an index that is
// already shown may raise no change signal. The deletion question is left out: only the enabling
// of gbDownload is repeated here.
void TfrConfigEspec::p_AplicaRegras() {
    for (const auto& rule : extension_rules_) {
        rule();
    }
    rgVincTxQuorvanelClick();
    rgVincRxQuorvanelClick();
    gbDownload->setEnabled(rgAcaoSobreListaArqDisp->index() == agent::alReceber);
    protocol_enabling();
    gbArqsComando->setEnabled(rgTiposDeComandos->index() == 0);
    gbLinhasDeComando->setEnabled(rgTiposDeComandos->index() == 1);
    gbSessaoQuorvanel->setEnabled(rgQualConfigQuorvanel->index() == 1);
    gbParamFtpEspecificos->setEnabled(rgQualConfigFtp->index() == 1);
}

// The enabling comes before the early return so that it also follows the choice during a load.
// Refusing the deletion goes to alReceber, whatever was chosen before.
void TfrConfigEspec::rgAcaoSobreListaArqDispClick() {
    gbDownload->setEnabled(rgAcaoSobreListaArqDisp->index() == agent::alReceber);
    if (rgAcaoSobreListaArqDisp->index() != agent::alExcluir || v_Ativando) {
        return;
    }
    QApplication::beep();
    if (!f_Confirma(this,
                    QStringLiteral("Esta opção não receberá nenhum arquivo, mas EXCLUIRÁ todos os "
                                   "arquivos que atendam ao filtro especificado na consulta! Tem "
                                   "certeza que é isto que está querendo?"),
                    QStringLiteral("Atenção!"))) {
        rgAcaoSobreListaArqDisp->setIndex(agent::alReceber);
    }
}

// The link is to the Quorvanel sending, but the folder it governs is the destination of the FTP
// download. When linked, the folder and its label are disabled with their text kept.
void TfrConfigEspec::rgVincTxQuorvanelClick() {
    const bool linked = is_sim(rgVincTxQuorvanel);
    ckProcurarArquivosFTP->setChecked(linked);
    edDirDestinoFtpNaoVinc->setEnabled(!linked);
    lbDirDestinoFtpNaoVinc->setEnabled(!linked);
}

void TfrConfigEspec::rgVincRxQuorvanelClick() {
    const bool linked = is_sim(rgVincRxQuorvanel);
    ckTransmitirRecebidosParaFTP->setChecked(linked);
    edDirOrigemFtpNaoVinc->setEnabled(!linked);
    lbDirOrigemFtpNaoVinc->setEnabled(!linked);
}

void TfrConfigEspec::protocol_enabling() {
    const bool specific = rgProtEspecifico->isChecked();
    cbListaGabaritos->setEnabled(specific);
    btVerGabaritoSelecionado->setEnabled(specific);
    btAtualizaListaGabaritos->setEnabled(specific);
}

// setText does not raise editingFinished, so calling this from that signal does not loop.
void TfrConfigEspec::reduce_to_file_name(QLineEdit* edit) {
    edit->setText(QString::fromStdString(f_NomeArquivo(edit->text().toStdString())));
}

// The connection pages sit in a tab set inside a tab, so both levels have to be turned.
void TfrConfigEspec::show_connection_page(bool ftp) {
    PageControl1->setCurrentWidget(tsConexoesSessoes);
    pcConexoes->setCurrentWidget(ftp ? tsConexaoFtp : tsConexaoQuorvanel);
}

// The dialog works on the record, not the file: a confirmed filter is written by the next save and
// is lost if the form is left without one.
void TfrConfigEspec::p_EditarFiltro() {
    f_EditaFiltroRx(this, v_CfgTarefaEspecifica);
}

void TfrConfigEspec::p_PreencheGabaritos(bool atualizar) {
    p_PreencheListaGabaritos(*cbListaGabaritos, v_CfgTarefaEspecifica, atualizar, this, config_);
}

void TfrConfigEspec::p_VerGabarito() {
    p_MostraGabaritoSelecionado(*cbListaGabaritos, v_CfgTarefaEspecifica, this, config_);
}

} // namespace qorvex::ui
