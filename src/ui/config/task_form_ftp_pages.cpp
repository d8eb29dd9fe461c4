// The task form's FTP pages and its connection page, in the order of their tabs, each control tied
// to its field.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "ui/common/file_edit.h"
#include "ui/config/after_op_box.h"
#include "ui/config/form_parts.h"
#include "ui/config/ftp_frame.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/proc_adic_box.h"
#include "ui/config/quorvanel_cfg_file.h"
#include "ui/config/radio_group.h"
#include "ui/config/task_form.h"

namespace qorvex::ui {

namespace {

using Rec = agent::t_CfgTarefaEspecifica;

// RecordBindings::text takes a member of the record itself, and these fields lie one level down in
// v_CfgFtp, so the tie is made with custom. The lambdas copy the edit pointer and the member
// pointer, so they stay usable after this function returns; the edit must live as long as the ties
// are run.
QLineEdit* ftp_text(QWidget* parent, const char* name, const QString& caption,
                    RecordBindings<Rec>& where, std::string agent::T_CfgFtp::*field) {
    auto* edit = line_edit(parent, name, caption);
    where.custom([=](const Rec& r) { edit->setText(QString::fromStdString(r.v_CfgFtp.*field)); },
                 [=](Rec& r) { r.v_CfgFtp.*field = edit->text().toStdString(); });
    return edit;
}

} // namespace

// Builds the page for files sent by FTP. The ties named here go to two sets: fields inside
// v_CfgFtp to ftp_fields_, which is saved first, and the task's own fields to rest_fields_, saved
// last. A save refused because of the control file has therefore copied the first kind into the
// record but not the second.
QWidget* TfrConfigEspec::build_ftp_upload_page() {
    auto* ts = page(nullptr, "tsEnvioFTP", QStringLiteral("Envio via FTP"));
    auto* group = new QGroupBox(QStringLiteral("Enviar arquivos via FTP"), ts);
    auto* active = sim_nao_field(group, "rgExecUploadFtp",
                                 QStringLiteral("Ativar esta sessão de forma independente"),
                                 rest_fields_, &Rec::v_ExecUploadFtp);
    auto* schedule = periodicity(group, "frPerExecFtpEnv", &Rec::v_PerUpFtp);
    // The last argument is the ftp flag, the same choice between the two connection pages that
    // show_connection_page takes.
    auto* server = jump_button(group, "btAbreCfgServFtp", QStringLiteral("Servidor FTP..."), true);

    auto* params = new QGroupBox(QStringLiteral("Parâmetros para envio (upload)"), group);
    rgVincRxQuorvanel = sim_nao_field(params, "rgVincRxQuorvanel",
                                      QStringLiteral("Ativar após recepção do Quorvanel"),
                                      rest_fields_, &Rec::v_VincRxQuorvanel);
    rgVincRxQuorvanel->setToolTip(
        QStringLiteral("Função associada com a sessão de Recepção de arquivos Quorvanel"));
    // p_AplicaRegras calls the same handler after a load, so it has to depend on the present
    // choice alone and give the same result when run twice.
    connect(rgVincRxQuorvanel, &RadioGroup::indexChanged, this,
            [this] { rgVincRxQuorvanelClick(); });
    edDirOrigemFtpNaoVinc =
        folder_edit(params, "edDirOrigemFtpNaoVinc", QStringLiteral("Diretório local de origem:"),
                    QStringLiteral("Diretório local de origem"));
    // The label is kept in a member, not made by the form layout from a string, because
    // rgVincRxQuorvanelClick enables and disables it together with the folder edit.
    lbDirOrigemFtpNaoVinc = named(new QLabel(QStringLiteral("Diretório local de origem:"), params),
                                  "lbDirOrigemFtpNaoVinc");
    // The buddy and the tie both need the line edit inside FileEdit, not the FileEdit around it.
    lbDirOrigemFtpNaoVinc->setBuddy(edDirOrigemFtpNaoVinc->edit());
    rest_fields_.text(edDirOrigemFtpNaoVinc->edit(), &Rec::v_DirOrigemFtpNaoVinc);
    auto* reference = ftp_text(params, "edRefArqUpFtp",
                               QStringLiteral("Filtro referência arquivos a transmitir:"),
                               ftp_fields_, &agent::T_CfgFtp::v_RefArqUpFtp);
    auto* remote = ftp_text(params, "edDiretorioInicialUploadFtp",
                            QStringLiteral("Diretório FTP para onde os arquivos serão enviados:"),
                            ftp_fields_, &agent::T_CfgFtp::v_DiretorioInicialUploadFtp);
    auto* params_form = new QFormLayout;
    params_form->addRow(lbDirOrigemFtpNaoVinc, edDirOrigemFtpNaoVinc);
    // The row label is read back from the edit's accessible name, so the caption is written once,
    // in the ftp_text call.
    params_form->addRow(reference->accessibleName(), reference);
    params_form->addRow(remote->accessibleName(), remote);
    auto* params_layout = new QHBoxLayout(params);
    params_layout->addWidget(rgVincRxQuorvanel, 0, Qt::AlignTop);
    params_layout->addLayout(params_form, 1);

    auto* jcl =
        new QGroupBox(QStringLiteral("Execução de Job Control Language (JCL) via FTP"), group);
    auto* generate =
        check_box(jcl, "ckGerarJcl",
                  QStringLiteral("Gerar e Submeter arquivo de JCL para cada arquivo transmitido"));
    auto* model =
        new FileEdit("edModeloJcl", QStringLiteral("Arquivo de modelo (gabarito para o JCL):"),
                     {QStringLiteral("Modelo de JCL"), {}, {}, {}, false, false}, jcl);
    // What is typed for the model is reduced by f_NomeArquivo when the edit is left or Enter is
    // pressed, so the tie below then copies the reduced name into v_ModeloJcl.
    connect(model->edit(), &QLineEdit::editingFinished, this,
            [this, model] { reduce_to_file_name(model->edit()); });
    rest_fields_.check(generate, &Rec::v_GerarJcl);
    rest_fields_.text(model->edit(), &Rec::v_ModeloJcl);
    auto* jcl_form = new QFormLayout(jcl);
    jcl_form->addRow(generate);
    jcl_form->addRow(QStringLiteral("Arquivo de modelo (gabarito para o JCL):"), model);

    auto* tabs = named(new QTabWidget(group), "pcEnvioFtp");
    auto* before = sub_page(tabs, "tsAntesEnvioFtp", QStringLiteral("Antes do envio"));
    // The four flags of ProcPath are, in order, ftp, tx, antes and grupo. {true, true, true, true}
    // is thus FTP, sending, before, for the whole group. They are plain bools, so two swapped
    // flags still compile and describe another step.
    before->layout()->addWidget(
        proc_box(before, "CfgProcAdicAntesTxFtpGrupo",
                 QStringLiteral("Antes de iniciar o GRUPO de transmissões de arquivos (FTP)"),
                 {true, true, true, true}));
    // Only grupo differs from the box above: false stands for the step run for each file.
    before->layout()->addWidget(
        proc_box(before, "CfgProcAdicAntesTxFtpCada",
                 QStringLiteral("Antes de CADA arquivo ser enviado (FTP) - validação externa"),
                 {true, true, true, false}));
    // ftp_after_box takes a member of T_CfgFtp, whereas after_box takes one of the task record. No
    // name is given for a days control here, unlike the box for a successful sending further down.
    before->layout()->addWidget(ftp_after_box(
        before, "CfgMovAposErroValidacaoAntesFTP",
        QStringLiteral("Se der erro na validação externa a ser feita antes do arquivo ser "
                       "enviado, ou se arquivo já fora enviado anteriormente"),
        nullptr, &agent::T_CfgFtp::v_CfgMovAposOpErroValidacaoAntesUpFtp));
    auto* after = sub_page(tabs, "tsDepoisEnvioFtp", QStringLiteral("Depois do envio"));
    // antes is false from here on. The boxes follow the order of the work: each file, what becomes
    // of it, then the group.
    after->layout()->addWidget(
        proc_box(after, "CfgProcAdicDepoisTxFtpCada",
                 QStringLiteral("Após o procedimento de transmissão de CADA arquivo (FTP)"),
                 {true, true, false, false}));
    after->layout()->addWidget(ftp_after_box(
        after, "CfgMovAposOpUploadFtp", QStringLiteral("Após arquivo ser enviado com sucesso"),
        "edDiasManterAposUploadFtp", &agent::T_CfgFtp::v_CfgMovAposOpUploadFtp));
    after->layout()->addWidget(proc_box(
        after, "CfgProcAdicDepoisTxFtpGrupo",
        QStringLiteral("Após concluir este GRUPO de transmissões FTP"), {true, true, false, true}));

    auto* group_layout = new QVBoxLayout(group);
    group_layout->addLayout(session_row(active, schedule, server));
    group_layout->addWidget(params);
    group_layout->addWidget(jcl);
    group_layout->addWidget(tabs);
    top_aligned(ts)->addWidget(group);
    return ts;
}

// Builds the FTP reception page on the pattern of the sending page, with tx false in its ProcPath
// flags. It assigns rgVincTxQuorvanel, edDirDestinoFtpNaoVinc and lbDirDestinoFtpNaoVinc, which
// p_AplicaRegras reaches without a null test, so the page must be built before FormShow runs.
QWidget* TfrConfigEspec::build_ftp_download_page() {
    auto* ts = page(nullptr, "tsRecebeFTP", QStringLiteral("Recepção via FTP"));
    auto* group = new QGroupBox(QStringLiteral("Receber arquivos via FTP"), ts);
    auto* active = sim_nao_field(group, "rgExecDownloadFtp",
                                 QStringLiteral("Ativar esta sessão de forma independente"),
                                 rest_fields_, &Rec::v_ExecDownloadFtp);
    auto* schedule = periodicity(group, "frPerExecFtpRx", &Rec::v_PerDnFtp);
    auto* server = jump_button(group, "Button1", QStringLiteral("Servidor FTP..."), true);

    auto* params = new QGroupBox(QStringLiteral("Parâmetros para recepção (download):"), group);
    // The directions cross over: this FTP reception is linked to the Quorvanel sending, as the FTP
    // sending is linked to the Quorvanel reception. Keep each pair together when changing a
    // handler, or the wrong folder is disabled.
    rgVincTxQuorvanel = sim_nao_field(params, "rgVincTxQuorvanel",
                                      QStringLiteral("Ativar antes do Envio para Quorvanel"),
                                      rest_fields_, &Rec::v_VincTxQuorvanel);
    connect(rgVincTxQuorvanel, &RadioGroup::indexChanged, this,
            [this] { rgVincTxQuorvanelClick(); });
    edDirDestinoFtpNaoVinc =
        folder_edit(params, "edDirDestinoFtpNaoVinc", QStringLiteral("Pasta local de destino:"),
                    QStringLiteral("Pasta local de destino"));
    lbDirDestinoFtpNaoVinc = named(new QLabel(QStringLiteral("Pasta local de destino:"), params),
                                   "lbDirDestinoFtpNaoVinc");
    lbDirDestinoFtpNaoVinc->setBuddy(edDirDestinoFtpNaoVinc->edit());
    rest_fields_.text(edDirDestinoFtpNaoVinc->edit(), &Rec::v_DirDestinoFtpNaoVinc);
    auto* remote =
        ftp_text(params, "edDiretorioInicialDownloadFtp", QStringLiteral("Diretório FTP inicial:"),
                 ftp_fields_, &agent::T_CfgFtp::v_DiretorioInicialDownloadFtp);
    auto* reference = ftp_text(params, "edRefConsultaFtp", QStringLiteral("Ref.arquivos:"),
                               ftp_fields_, &agent::T_CfgFtp::v_RefConsultaFtp);
    auto* existing =
        named(new QComboBox(params), "rgTrataArqRxExistenteFtp",
              QStringLiteral("Se existir arquivo com mesmo nome na pasta local de destino:"));
    // The position of an item is the stored number: 0 receives under a sequenced name and keeps
    // the earlier file, 1 replaces the earlier file, 2 keeps it and receives nothing. Reordering
    // the items would change the meaning of tasks already saved.
    existing->addItems({QStringLiteral("Recebe arquivo, sequenciando nome, mantem anterior "),
                        QStringLiteral("Suprime arquivo anterior e recebe novo arquivo"),
                        QStringLiteral("Não recebe novo arquivo, mantém anterior. ")});
    ftp_fields_.custom(
        [existing](const Rec& r) {
            // A stored number outside the list leaves the combo with no selection, which is index
            // -1.
            existing->setCurrentIndex(r.v_CfgFtp.v_TrataArqRxExistenteFtp);
        },
        [existing](Rec& r) {
            // With no selection the stored number is kept: a loaded 7 is saved as 7 unless the
            // operator picks an item, where copying the index would turn it into -1.
            if (existing->currentIndex() >= 0) {
                r.v_CfgFtp.v_TrataArqRxExistenteFtp = existing->currentIndex();
            }
        });
    auto* params_form = new QFormLayout;
    params_form->addRow(lbDirDestinoFtpNaoVinc, edDirDestinoFtpNaoVinc);
    params_form->addRow(remote->accessibleName(), remote);
    params_form->addRow(reference->accessibleName(), reference);
    params_form->addRow(existing->accessibleName(), existing);
    auto* params_layout = new QHBoxLayout(params);
    params_layout->addWidget(rgVincTxQuorvanel, 0, Qt::AlignTop);
    params_layout->addLayout(params_form, 1);

    auto* tabs = named(new QTabWidget(group), "pcRecepcaoFtp");
    auto* before = sub_page(tabs, "tsAntesRecepcaoFtp", QStringLiteral("Antes de receber"));
    // {true, false, true, true} reads as FTP, receiving, before, group; the box after it differs
    // in the last flag alone.
    before->layout()->addWidget(proc_box(
        before, "CfgProcAdicAntesRxFtpGrupo",
        QStringLiteral("Antes de iniciar este GRUPO de recepções FTP"), {true, false, true, true}));
    before->layout()->addWidget(proc_box(before, "CfgProcAdicAntesRxFtpCada",
                                         QStringLiteral("Antes da recepção FTP de CADA arquivo"),
                                         {true, false, true, false}));
    auto* after = sub_page(tabs, "tsDepoisRecepcaoFtp", QStringLiteral("Depois de receber"));
    after->layout()->addWidget(proc_box(after, "CfgProcAdicDepoisRxFtpCada",
                                        QStringLiteral("Após a recepção FTP de CADA arquivo"),
                                        {true, false, false, false}));
    // The caption speaks of the source file on the server, not the local copy just received, and
    // no name is given for a days control.
    after->layout()->addWidget(ftp_after_box(
        after, "CfgMovAposOpDownloadFtp",
        QStringLiteral("Após download com sucesso o que fazer com o arquivo de origem no "
                       "servidor FTP"),
        nullptr, &agent::T_CfgFtp::v_CfgMovAposOpDownloadFtp));
    after->layout()->addWidget(proc_box(after, "CfgProcAdicDepoisRxFtpGrupo",
                                        QStringLiteral("Após concluir este GRUPO de recepções FTP"),
                                        {true, false, false, true}));

    auto* group_layout = new QVBoxLayout(group);
    group_layout->addLayout(session_row(active, schedule, server));
    group_layout->addWidget(params);
    group_layout->addWidget(tabs);
    top_aligned(ts)->addWidget(group);
    return ts;
}

// Fills the members by which show_connection_page turns the tabs, and returns tsConexoesSessoes
// for the outer tab set. setCurrentWidget works only with a widget that is a page of that tab set,
// so the pointers kept here must be the ones passed to addTab.
QWidget* TfrConfigEspec::build_connections_page() {
    tsConexoesSessoes = page(nullptr, "tsConexoesSessoes", QStringLiteral("Conexões e Sessões"));
    pcConexoes = named(new QTabWidget(tsConexoesSessoes), "pcConexoes");
    tsConexaoQuorvanel = build_quorvanel_connection(pcConexoes);
    pcConexoes->addTab(tsConexaoQuorvanel, QStringLiteral(" Quorvanel "));

    tsConexaoFtp = page(pcConexoes, "tsConexaoFtp", QStringLiteral("FTP"));
    // Index 0 is the generic connection and 1 the task's own; the tests for 1 here and in
    // p_AplicaRegras rest on this order.
    rgQualConfigFtp = choice_field(
        tsConexaoFtp, "rgQualConfigFtp", QStringLiteral("Usar qual configuração de sessão?"),
        {QStringLiteral("Usar configuração da conexão FTP genérica"),
         QStringLiteral("Usar as configurações abaixo específicas para esta Tarefa")},
        rest_fields_, &Rec::v_QualConfigFtp);
    gbParamFtpEspecificos =
        named(new QGroupBox(QStringLiteral("Configuração da conexão FTP"), tsConexaoFtp),
              "gbParamFtpEspecificos", QStringLiteral("Configuração da conexão FTP"));
    // The frame has no tie. FormShow fills it through p_CfgParaTela, and the save reads it through
    // p_TelaParaCfg right after ftp_fields_, into the same v_CfgFtp.
    frameCfgFTP1 = new TframeCfgFTP(gbParamFtpEspecificos);
    (new QVBoxLayout(gbParamFtpEspecificos))->addWidget(frameCfgFTP1);
    // Only the enabling follows the choice. The save reads the frame even while it is disabled, so
    // choosing the generic connection does not skip the task's own settings.
    connect(rgQualConfigFtp, &RadioGroup::indexChanged, this,
            [this](int index) { gbParamFtpEspecificos->setEnabled(index == 1); });
    auto* ftp_layout = top_aligned(tsConexaoFtp);
    ftp_layout->addWidget(rgQualConfigFtp);
    ftp_layout->addWidget(gbParamFtpEspecificos);
    pcConexoes->addTab(tsConexaoFtp, QStringLiteral("FTP"));
    (new QVBoxLayout(tsConexoesSessoes))->addWidget(pcConexoes);
    return tsConexoesSessoes;
}

// Creates cfg_file_, which the constructor hands the editor to once the pages are built, and
// gbSessaoQuorvanel, which p_AplicaRegras enables by the loaded choice.
QWidget* TfrConfigEspec::build_quorvanel_connection(QWidget* parent) {
    auto* ts = page(parent, "tsConexaoQuorvanel", QStringLiteral(" Quorvanel "));
    // This choice and the logon edits go to head_fields_, unlike the FTP choice in rest_fields_,
    // so they reach the record before the control file is checked.
    rgQualConfigQuorvanel = choice_field(
        ts, "rgQualConfigQuorvanel", QStringLiteral("Usar qual configuração de sessão?"),
        {QStringLiteral("Usar configuração da conexão genérica"),
         QStringLiteral("Usar as configurações abaixo específicas para esta Tarefa")},
        head_fields_, &Rec::v_QualConfigQuorvanel);
    gbSessaoQuorvanel =
        named(new QGroupBox(QStringLiteral("Configuração da conexão Quorvanel"), ts),
              "gbSessaoQuorvanel", QStringLiteral("Configuração da conexão Quorvanel"));
    connect(rgQualConfigQuorvanel, &RadioGroup::indexChanged, this,
            [this](int index) { gbSessaoQuorvanel->setEnabled(index == 1); });

    auto* logon = new QGroupBox(QStringLiteral("Credenciais específicas para esta tarefa"),
                                gbSessaoQuorvanel);
    logon_edits(logon, head_fields_);

    auto* advanced = new QGroupBox(QStringLiteral("Avançado"), gbSessaoQuorvanel);
    // The row has no tie either: FormShow sets its text and then calls show_default_when_empty,
    // and the save reads it separately because control_file_missing can stop the save at that
    // point.
    cfg_file_ = new QuorvanelCfgFileRow(advanced);
    (new QVBoxLayout(advanced))->addWidget(cfg_file_);

    auto* session_layout = new QVBoxLayout(gbSessaoQuorvanel);
    session_layout->addWidget(logon);
    session_layout->addWidget(advanced);
    auto* layout = top_aligned(ts);
    layout->addWidget(rgQualConfigQuorvanel);
    layout->addWidget(gbSessaoQuorvanel);
    return ts;
}

} // namespace qorvex::ui
