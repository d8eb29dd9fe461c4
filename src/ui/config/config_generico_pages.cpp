// The general form's pages, in the order of their tabs, each control tied to its field.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/common/file_edit.h"
#include "ui/common/focus_out.h"
#include "ui/common/named.h"
#include "ui/config/config_generico.h"
#include "ui/config/form_parts.h"
#include "ui/config/ftp_frame.h"
#include "ui/config/interval_text.h"
#include "ui/config/quorvanel_cfg_file.h"
#include "ui/config/upper_case_edit.h"

namespace qorvex::ui {

namespace {

using Rec = agent::t_CfgMonGenerico;

// One row of fixed texts for a session kind's group. build_kind_group turns the row into controls;
// the texts meant for the operator hold accented letters and go through u8() first, while the
// object names are passed on as they are.
struct KindControls {
    // The title does not identify a kind: kinds 0 and 6 share one, and so do 1 and 7. The operator
    // tells them apart by the page they are on.
    const char* group;
    const char* check;
    const char* interval;
    const char* button;
    // Goes to the activation-window editor for its caption. Kinds 1, 2 and 3 have the same text,
    // so it cannot serve as a key.
    const char* suffix;
    const char* event_log;
};

// Indexed by the session kind.
const KindControls kKinds[agent::kSessionKinds] = {
    {"Tarefas de recepção programadas no Tratador", "ckAtivarDownloadsTarefas",
     "edTempoDormeConsultaEntradas", "btJanAtivarEntradas", "Entradas", "edArqRelatEntradas"},
    {"Tarefas de envio programadas no Tratador", "ckAtivarUploadsTarefas",
     "edTempoDormeConsultaRecibos", "btJanAtivarRecibos", "Envio de Arquivos",
     "edArqRelatUploadsEspecificos"},
    {"Arquivos submetidos para transmissão a partir de parâmetros na tabela de uploads",
     "ckAtivarUploadsBD", "edTempoDormeConsultaUploads", "btJanAtivarUploads", "Envio de Arquivos",
     "edArqRelatUploadsGenericos"},
    {"COMANDOS conforme Tarefas", "ckAtivarComandos", "edTempoDormeConsultaComandos",
     "btJanAtivarComandos", "Envio de Arquivos", "edArqRelatComandos"},
    {"Recepções de arquivos submetidas pelo módulo Quorvanel cliente", "ckAtivarDownloadsAvulsos",
     "edTempoDormeConsultaEntradasAvulsas", "btJanAtivarEntradasAvulsas",
     "Recepção de Arquivos pelo módulo Cliente", "edArqRelatEntradasAvulsas"},
    {"Arquivos submetidos para transmissão pelo módulo Quorvanel Cliente", "ckAtivarUploadsAvulsos",
     "edTempoDormeConsultaUPloadsAvulsos", "btJanAtivarUploadsAvulsos",
     "Envio de Arquivos pelo módulo Cliente", "edArqRelatUploadsAvulsos"},
    {"Tarefas de recepção programadas no Tratador", "ckAtivarDownloadsFTP",
     "edTempoDormeDownloadsftp", "btJanAtivardDownloadFTP", "Recepção de Arquivos via FTP",
     "edArqRelatDownloadsFTP"},
    {"Tarefas de envio programadas no Tratador", "ckAtivarUploadsFTP", "edTempoDormeUPloadsFTP",
     "btJanAtivarUploadsFTP", "Envio de Arquivos via FTP", "edArqRelatUploadsFTP"},
};

// QSpinBox pulls any value set from code into this range: 0 becomes 1 and 250 becomes 100. The
// range has to be in place before the bindings load, because the default one ends at 99 and would
// cut a stored 100.
QSpinBox* spin_box(QWidget* parent, const char* name, const QString& caption) {
    auto* spin = named(new QSpinBox(parent), name, caption);
    spin->setRange(1, 100);
    return spin;
}

} // namespace

// Makes the controls of kind k and stores two of them in interval_edits_[k] and
// event_log_edits_[k]. FormCreate, the save and ckGeraLogEventosClick walk those arrays without a
// null test, so each kind has to be built once before FormCreate runs. The group starts without a
// parent and gets one from the layout that kind_page puts it in.
QWidget* TfrConfigGenerico::build_kind_group(int k) {
    const KindControls& c = kKinds[k];
    auto* group = new QGroupBox(u8(c.group));
    auto* check = check_box(group, c.check, QStringLiteral("Ativar a cada intervalo de minuto(s)"));
    // The visible text stops short because the interval edit and the "minuto(s)" label complete
    // the sentence in the same row.
    check->setText(QStringLiteral("Ativar a cada intervalo de"));
    interval_edits_[k] = line_edit(group, c.interval, QStringLiteral("Intervalo em minutos"));
    interval_edits_[k]->setMaximumWidth(80);
    QLineEdit* interval = interval_edits_[k];
    // Tidies the text when the operator leaves the edit. The edit is not registered with
    // bindings_, since the record holds milliseconds and the screen minutes; FormCreate and
    // f_SalvaConfiguracao convert it themselves.
    connect(interval, &QLineEdit::editingFinished, this,
            [interval] { interval->setText(interval_text_on_exit(interval->text())); });
    auto* windows = named(new QPushButton(QStringLiteral("Janelas horárias de ativação..."), group),
                          c.button, QStringLiteral("Janelas horárias de ativação..."));
    const QString suffix = u8(c.suffix);
    // The hook is looked up at the click and not here, because the constructor assigns
    // window_editor_ only after the pages are built. The kind's entry is passed by reference, so
    // reopening the editor before a save shows the windows as last accepted.
    connect(windows, &QPushButton::clicked, this, [this, k, suffix] {
        if (window_editor_) {
            window_editor_(this, suffix, v_JanelasAtivacaoAux[static_cast<std::size_t>(k)]);
        }
    });
    // The braces fill the file dialog's settings by position, so their order must not change. The
    // third text repeats the second filter of the list word for word.
    event_log_edits_[k] = new FileEdit(
        c.event_log, QStringLiteral("Log de eventos:"),
        {QStringLiteral("Arquivo de log de eventos"),
         QStringLiteral("All files (*.*);;Arquivos de texto (*.TXT *.txt);;Arquivos "
                        "de log (*.LOG *.log)"),
         QStringLiteral("Arquivos de texto (*.TXT *.txt)"), QStringLiteral("txt"), true},
        group);
    // In these two calls k picks the kind's own element of a per-kind field, so the groups share
    // the field names without overwriting one another.
    bindings_.check(check, &Rec::v_Ativar, k);
    bindings_.text(event_log_edits_[k]->edit(), &Rec::v_ArqRelat, k);

    // The labels are created without a parent; they become children of the group when these rows
    // are added to its layout. The stretch keeps the windows button at the right edge.
    auto* first = new QHBoxLayout;
    first->addWidget(check);
    first->addWidget(interval);
    first->addWidget(new QLabel(QStringLiteral("minuto(s)")));
    first->addStretch();
    first->addWidget(windows);
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("Log de eventos:")));
    second->addWidget(event_log_edits_[k], 1);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(first);
    layout->addLayout(second);
    return group;
}

// Spreads the session kinds over the tabs: 1, 2, 5 and 7 under sending, 0, 4 and 6 under
// receiving, and 3 under commands. Each of them appears exactly once, which fills the two edit
// arrays. A new kind needs a row in kKinds and a place in one of the lists below.
QWidget* TfrConfigGenerico::build_intervals_page() {
    auto* ts = page(nullptr, "tsIntervalosAtivacao", QStringLiteral("Intervalos de Ativação"));
    auto* tabs = named(new QTabWidget(ts), "pcIntervalos");
    // Appends the two limits to a page and ties them to the element of a single kind. The send
    // page uses kind 1 and the receive page kind 0, although those pages also show kinds 2 and 5,
    // and kind 4.
    const auto spins = [this](QWidget* parent, QVBoxLayout* layout, const char* tasks,
                              const char* transfers, int kind) {
        auto* form = new QFormLayout;
        auto* parallel =
            spin_box(parent, tasks, QStringLiteral("Máximo de tarefas para execução simultânea:"));
        auto* simultaneous =
            spin_box(parent, transfers,
                     QStringLiteral("Qtde. máxima transferências simultâneas (por tarefa):"));
        // The row label is read back from the control's accessible name, so the caption is written
        // once and both stay the same.
        form->addRow(parallel->accessibleName(), parallel);
        form->addRow(simultaneous->accessibleName(), simultaneous);
        layout->addLayout(form);
        bindings_.spin(parallel, &Rec::v_TarefasParalelo, kind);
        bindings_.spin(simultaneous, &Rec::v_QtdMaxSimult, kind);
    };
    // Builds a page with one group for each listed kind, in the order of the list. The layout is
    // returned with the page so that the caller can add more below the groups.
    const auto kind_page = [this](QWidget* parent, const char* name, const QString& caption,
                                  std::initializer_list<int> kinds) {
        auto* p = page(parent, name, caption);
        auto* layout = top_aligned(p);
        for (const int k : kinds) {
            layout->addWidget(build_kind_group(k));
        }
        return std::pair{p, layout};
    };

    auto* send = page(tabs, "tsEnvioArquivos", QStringLiteral("Envio de arquivos"));
    auto* send_tabs = named(new QTabWidget(send), "pcEnvioArquivos");
    auto [up_qrv, up_layout] =
        kind_page(send_tabs, "tsUploadsQuorvanel", QStringLiteral("Upoads Quorvanel"), {1, 2, 5});
    // Called after kind_page so that the limits come below the groups already in the layout.
    spins(up_qrv, up_layout, "spTarefasParaleloTx", "spQtdMaxSimultTx", 1);
    send_tabs->addTab(up_qrv, QStringLiteral("Upoads Quorvanel"));
    // Only the page is needed here, as the FTP pages get no limits; the layout belongs to the page
    // and lives on with it.
    send_tabs->addTab(
        kind_page(send_tabs, "tsUploadsFTP", QStringLiteral("Uploads FTP"), {7}).first,
        QStringLiteral("Uploads FTP"));
    (new QVBoxLayout(send))->addWidget(send_tabs);

    auto* receive = page(tabs, "tsRecepcaoArquivos", QStringLiteral("Recepção de arquivos"));
    auto* receive_tabs = named(new QTabWidget(receive), "pcRecepcaoArquivos");
    auto [dn_qrv, dn_layout] = kind_page(receive_tabs, "tsDownloadsQuorvanel",
                                         QStringLiteral("Downloads Quorvanel"), {0, 4});
    spins(dn_qrv, dn_layout, "spTarefasParaleloRx", "spQtdMaxSimultRx", 0);
    receive_tabs->addTab(dn_qrv, QStringLiteral("Downloads Quorvanel"));
    receive_tabs->addTab(
        kind_page(receive_tabs, "tsDownloadsFTP", QStringLiteral("Downloads FTP"), {6}).first,
        QStringLiteral("Downloads FTP"));
    (new QVBoxLayout(receive))->addWidget(receive_tabs);

    // Having tabs as parent does not make a widget one of its pages; addTab does, and the order of
    // these calls is the order the operator sees.
    tabs->addTab(send, QStringLiteral("Envio de arquivos"));
    tabs->addTab(receive, QStringLiteral("Recepção de arquivos"));
    tabs->addTab(
        kind_page(tabs, "tsComandos", QStringLiteral("Execução de Comandos Gerais"), {3}).first,
        QStringLiteral("Execução de Comandos Gerais"));
    (new QVBoxLayout(ts))->addWidget(tabs);
    // The page has no parent yet. The constructor's addTab call takes it over, and with it
    // everything built above.
    return ts;
}

// Sets the members that FormCreate and show_quorvanel_page use to reach the control file's edit:
// the outer page, the inner tab widget and its first page. The builders called from here also
// create cfg_file_ and btConnStr, which the constructor needs right afterwards.
QWidget* TfrConfigGenerico::build_connections_page() {
    tsConexoesOperacao =
        page(nullptr, "tsConexoesOperacao", QStringLiteral("Conexões e Sessões genéricas"));
    // The object name differs from the member's name, so a search by name has to use
    // "pcConexoesOperacao".
    pcConexoes = named(new QTabWidget(tsConexoesOperacao), "pcConexoesOperacao");
    tsQuorvanel = build_quorvanel_page();
    pcConexoes->addTab(tsQuorvanel, QStringLiteral(" Quorvanel "));
    auto* tsFtp = page(pcConexoes, "tsFTP", QStringLiteral("FTP"));
    auto* frameCfgFTP1 = new TframeCfgFTP(tsFtp);
    top_aligned(tsFtp)->addWidget(frameCfgFTP1);
    // The FTP frame moves its whole sub-record at once, so it is tied by a pair of functions, one
    // for each direction, instead of edit by edit. The functions hold a plain pointer to the
    // frame, which lives as long as the page.
    bindings_.custom([frameCfgFTP1](const Rec& r) { frameCfgFTP1->p_CfgParaTela(r.v_CfgFtp); },
                     [frameCfgFTP1](Rec& r) { frameCfgFTP1->p_TelaParaCfg(r.v_CfgFtp); });
    pcConexoes->addTab(tsFtp, QStringLiteral("FTP"));
    pcConexoes->addTab(build_database_page(), QStringLiteral(" Banco de Dados "));
    (new QVBoxLayout(tsConexoesOperacao))->addWidget(pcConexoes);
    return tsConexoesOperacao;
}

QWidget* TfrConfigGenerico::build_quorvanel_page() {
    auto* ts = page(nullptr, "tsQuorvanel", QStringLiteral(" Quorvanel "));
    auto* logon = new QGroupBox(QStringLiteral("Quando não especificado individualmente em cada "
                                               "tarefa, usar estes parâmetros  de conexão"),
                                ts);
    // bindings_ is passed along so that the logon edits are tied to their fields over there;
    // nothing more is registered for them on this page.
    logon_edits(logon, bindings_);

    auto* advanced = new QGroupBox(QStringLiteral("Avançado"), ts);
    cfg_file_ = new QuorvanelCfgFileRow(advanced);
    // The first edit() gives the row's file edit and the second the line edit inside it, which
    // holds the text. This is the name that f_SalvaConfiguracao checks before it writes anything.
    bindings_.text(cfg_file_->edit()->edit(), &Rec::v_NomeCfgQuorvanel);
    auto* sync = check_box(advanced, "ckSincronizarThreads",
                           QStringLiteral("Enfileirar todas as atividades executadas nas sessões "
                                          "do tratador (inibir ações paralelas)"));
    auto* go_on = check_box(advanced, "ckContinuaCiclosAposErroComm",
                            QStringLiteral("Processar demais tarefas mesmo após erro de "
                                           "comunicação ou autenticação em tarefa anterior"));
    bindings_.check(sync, &Rec::v_SincronizarThreads);
    bindings_.check(go_on, &Rec::v_ContinuaCiclosAposErroComm);
    auto* option = new QGroupBox(QStringLiteral("Opção default"), advanced);
    auto* yes = named(new QRadioButton(QStringLiteral("Sim"), option), "rbUsarSubPastasTarefasSim",
                      QStringLiteral("Sim"));
    auto* no = named(new QRadioButton(QStringLiteral("Não"), option), "rbUsarSubPastasTarefasNao",
                     QStringLiteral("Não"));
    auto* option_layout = new QHBoxLayout(option);
    option_layout->addWidget(
        new QLabel(QStringLiteral("Usar subpastas com nomes de tarefas nas pastas de "
                                  "entrada/saída?")));
    option_layout->addWidget(yes);
    option_layout->addWidget(no);
    option_layout->addStretch();
    // Loading checks one of the two buttons instead of passing the value to "Sim" alone: with
    // false, that would leave both unchecked on a fresh form. The buttons share a parent and
    // exclude each other, so saving needs to read only "Sim". A stored false checks "Não" and is
    // read back as false.
    bindings_.custom(
        [yes, no](const Rec& r) { (r.v_UsarSubPastasTarefas ? yes : no)->setChecked(true); },
        [yes](Rec& r) { r.v_UsarSubPastasTarefas = yes->isChecked(); });

    auto* advanced_layout = new QVBoxLayout(advanced);
    advanced_layout->addWidget(cfg_file_);
    advanced_layout->addWidget(sync);
    advanced_layout->addWidget(go_on);
    advanced_layout->addWidget(option);
    auto* layout = top_aligned(ts);
    layout->addWidget(logon);
    layout->addWidget(advanced);
    return ts;
}

// Sets edDataBaseNameUploads and btConnStr. The button has to exist before
// set_connection_string_editor runs, because that call enables or disables it.
QWidget* TfrConfigGenerico::build_database_page() {
    auto* ts = page(nullptr, "tsBancoDeDados", QStringLiteral(" Banco de Dados "));
    edDataBaseNameUploads =
        line_edit(ts, "edDataBaseNameUploads", QStringLiteral("Cadeia de conexão:"));
    btConnStr = named(new QPushButton(QStringLiteral("..."), ts), "btConnStr",
                      QStringLiteral("Editar cadeia de conexão"));
    // The editor gets the text as it now stands in the edit, including changes not yet saved, and
    // its answer replaces that text. After a cancel the answer is the same text, so no separate
    // case is needed. The record changes only when the form saves.
    connect(btConnStr, &QPushButton::clicked, this, [this] {
        if (connection_string_editor_) {
            edDataBaseNameUploads->setText(
                connection_string_editor_(this, edDataBaseNameUploads->text()));
        }
    });
    auto* user = line_edit(ts, "edUsuarioBDUploads", QStringLiteral("Usuário:"));
    auto* password = line_edit(ts, "edSenhaBDUploads", QStringLiteral("Senha:"));
    // Only the display is masked; text() still returns what was typed, and that is what goes into
    // the record.
    password->setEchoMode(QLineEdit::Password);
    auto* table = line_edit(ts, "edTabUploads", QStringLiteral("Nome Tabela Uploads:"));
    auto* keep = check_box(ts, "ckManterConexaoBD",
                           QStringLiteral("Não fechar a conexão com banco de dados nos intervalos "
                                          "das sessões"));
    bindings_.text(edDataBaseNameUploads, &Rec::v_DataBaseNameUploads);
    bindings_.text(user, &Rec::v_UsuarioBDUploads);
    bindings_.text(password, &Rec::v_SenhaBDUploads);
    bindings_.text(table, &Rec::v_NomeTabUploads);
    bindings_.check(keep, &Rec::v_ManterConexaoBD);

    // The edit and its button are joined in a row of their own, so the form layout can treat them
    // as one field beside the label.
    auto* connection = new QHBoxLayout;
    connection->addWidget(edDataBaseNameUploads, 1);
    connection->addWidget(btConnStr);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cadeia de conexão:"), connection);
    for (QLineEdit* edit : {user, password, table}) {
        form->addRow(edit->accessibleName(), edit);
    }
    auto* layout = top_aligned(ts);
    layout->addLayout(form);
    layout->addWidget(keep);
    return ts;
}

// The two pages are linked: several boxes on the mail page run ckGeraLogErrosClick, which works on
// controls of the logs page. Both pages therefore have to exist before the operator can click
// anything.
QWidget* TfrConfigGenerico::build_events_page() {
    auto* ts = page(nullptr, "tsRegistrosErros", QStringLiteral("Registro de Eventos"));
    auto* tabs = named(new QTabWidget(ts), "pcRegistros");
    tabs->addTab(build_logs_page(), QStringLiteral(" Opções de Logs "));
    tabs->addTab(build_mail_page(), QStringLiteral("Notificações via  E-mail "));
    (new QVBoxLayout(ts))->addWidget(tabs);
    return ts;
}

QWidget* TfrConfigGenerico::build_logs_page() {
    auto* ts = page(nullptr, "tsOpcoesLogs", QStringLiteral(" Opções de Logs "));
    auto* form_of_logs =
        named(new QComboBox(ts), "cbFormaGeracaoLog", QStringLiteral("Geração arquivos de logs:"));
    // The choice is kept by its position in this list, so reordering the entries would change the
    // meaning of files already saved. A new entry belongs at the end.
    form_of_logs->addItems(
        {QStringLiteral("Em sub-pastas de acordo com o Ano\\Mês\\Dia do evento"),
         QStringLiteral("Em arquivo consolidado por tipo de log"),
         QStringLiteral("De duas formas (em sub-pastas conforme data e em arquivo consolidado)")});
    ckGeraLogEventos = check_box(ts, "ckGeraLogEventos",
                                 QStringLiteral("Gerar logs de todos os eventos das sessões"));
    ckGeraLogErros = check_box(ts, "ckGeraLogErros", QStringLiteral("Gravar log de Erros:"));
    edArqLogErros = new FileEdit("edArqLogErros", QStringLiteral("Arquivo de log de erros"),
                                 {QStringLiteral("Arquivo de log de erros"),
                                  QStringLiteral("Arquivos de log (*.log);;Todos (*)"),
                                  {},
                                  QStringLiteral("log"),
                                  true},
                                 ts);
    ckGeraLogErrosParcial = check_box(
        ts, "ckGeraLogErrosParcial",
        QStringLiteral("Gravar logs parciais de erros (sub-pasta \"LogParcial\" da pasta do log "
                       "de erros)"));
    auto* details = check_box(ts, "ckLogMsgDetalhes",
                              QStringLiteral("Mostrar  mensagens prévias de transações e mensagens "
                                             "detalhadas em conexões FTP"));
    bindings_.choice(form_of_logs, &Rec::v_FormaGeracaoLog);
    bindings_.check(ckGeraLogEventos, &Rec::v_GeraLogEventos);
    bindings_.check(ckGeraLogErros, &Rec::v_GeraLogErros);
    bindings_.text(edArqLogErros->edit(), &Rec::v_ArqLogErros);
    bindings_.check(ckGeraLogErrosParcial, &Rec::v_GeraLogErrosParcial);
    bindings_.check(details, &Rec::v_SupMsgPrev, true);
    // The events box acts on the file edits that build_kind_group made on the intervals pages, not
    // on anything in this page.
    connect(ckGeraLogEventos, &QCheckBox::clicked, this, [this] { ckGeraLogEventosClick(); });
    connect(ckGeraLogErros, &QCheckBox::clicked, this, [this] { ckGeraLogErrosClick(); });
    // The partial-log box reapplies the same rule. Since the rule reads only ckGeraLogErros, this
    // click does not change which controls are enabled.
    connect(ckGeraLogErrosParcial, &QCheckBox::clicked, this, [this] { ckGeraLogErrosClick(); });

    auto* form = new QFormLayout;
    form->addRow(form_of_logs->accessibleName(), form_of_logs);
    // The box and its file edit share a row, with the box's caption serving as the label; the
    // stretch of 1 gives the edit the spare width.
    auto* errors = new QHBoxLayout;
    errors->addWidget(ckGeraLogErros);
    errors->addWidget(edArqLogErros, 1);
    auto* layout = top_aligned(ts);
    layout->addLayout(form);
    layout->addWidget(ckGeraLogEventos);
    layout->addLayout(errors);
    layout->addWidget(ckGeraLogErrosParcial);
    layout->addWidget(details);
    return ts;
}

// Two groups side by side, the mail settings and the sessions to report, both switched by
// ckEnvMailErros. That box is a child of the page and not of a group: inside one it would be
// disabled along with the group and could not be checked again.
QWidget* TfrConfigGenerico::build_mail_page() {
    auto* ts = page(nullptr, "tsNotificacoesEmail", QStringLiteral("Notificações via  E-mail "));
    ckEnvMailErros = check_box(ts, "ckEnvMailErros", QStringLiteral("Enviar via e-mail"));
    // clicked reports the operator's action only; for values set while loading, FormCreate calls
    // the handler itself.
    connect(ckEnvMailErros, &QCheckBox::clicked, this, [this] { ckEnvMailErrosClick(); });
    bindings_.check(ckEnvMailErros, &Rec::v_EnvMailErros);

    // The mail controls below are children of this group, so enabling or disabling it in
    // ckEnvMailErrosClick carries them all along.
    gbMailErros = named(new QGroupBox(ts), "gbMailErros");
    auto* rgPeriodMailErros =
        named(new QGroupBox(QStringLiteral("Periodicidade de mensagens (corte)"), gbMailErros),
              "rgPeriodMailErros", QStringLiteral("Periodicidade de mensagens (corte)"));
    auto* period = new QButtonGroup(rgPeriodMailErros);
    auto* period_layout = new QHBoxLayout(rgPeriodMailErros);
    // The ids are given explicitly because addButton would otherwise assign negative ones. The
    // captions get 0, 1 and 2 in order, so "Por dia" has id 2, and moving a caption would change
    // what a stored number selects.
    int id = 0;
    for (const QString& caption :
         {QStringLiteral("Por tarefa"), QStringLiteral("Por sessão"), QStringLiteral("Por dia")}) {
        auto* b = new QRadioButton(caption, rgPeriodMailErros);
        b->setAccessibleName(caption);
        period->addButton(b, id++);
        period_layout->addWidget(b);
    }
    period_layout->addStretch();
    bindings_.choice(period, &Rec::v_PeriodMailErros);
    auto* from = line_edit(gbMailErros, "edMailOrigemErros", QStringLiteral("E-mail de origem:"));
    auto* to =
        line_edit(gbMailErros, "edMailDestErros", QStringLiteral("E-mail(s) destinatário(s):"));
    edAssuntoMailErros = line_edit(gbMailErros, "edAssuntoMailErros", QStringLiteral("Assunto:"));
    // Leaving the subject, or pressing Enter in it, puts the marker back if it was deleted. The
    // handler's setText does not emit editingFinished, so it does not call itself again.
    connect(edAssuntoMailErros, &QLineEdit::editingFinished, this,
            [this] { edAssuntoMailErrosExit(); });
    meCorpoMailErros = named(new QPlainTextEdit(gbMailErros), "meCorpoMailErros",
                             QStringLiteral("Texto da mensagem"));
    // A plain text edit normally takes Tab as a character; with this setting the keyboard can move
    // on to the next control.
    meCorpoMailErros->setTabChangesFocus(true);
    // QPlainTextEdit has no editingFinished signal, so losing the focus is the cue for restoring
    // the body's marker.
    on_focus_out(meCorpoMailErros, [this] { meCorpoMailErrosExit(); });
    auto* smtp =
        line_edit(gbMailErros, "edServSmtp", QStringLiteral("Servidor para envio (SMTP):"));
    auto* parallel =
        check_box(gbMailErros, "ckTarefasParaleloEmail", QStringLiteral("Envio em paralelo"));
    // This click runs the error-log rule, which does not look at this box. The box's own value
    // reaches the record through its binding below.
    connect(parallel, &QCheckBox::clicked, this, [this] { ckGeraLogErrosClick(); });
    bindings_.text(from, &Rec::v_MailOrigemErros);
    bindings_.text(to, &Rec::v_MailDestErros);
    bindings_.text(edAssuntoMailErros, &Rec::v_AssuntoMailErros);
    bindings_.text(meCorpoMailErros, &Rec::v_CorpoMailErros);
    bindings_.text(smtp, &Rec::v_ServSmtp);
    bindings_.check(parallel, &Rec::v_TarefasParaleloEmail);
    // The rows follow the order in which the controls were created, which is also Qt's default Tab
    // order. Moving a row alone would make the keyboard jump about.
    auto* form = new QFormLayout(gbMailErros);
    form->addRow(rgPeriodMailErros);
    for (QLineEdit* edit : {from, to, edAssuntoMailErros}) {
        form->addRow(edit->accessibleName(), edit);
    }
    form->addRow(QStringLiteral("Texto da mensagem"), meCorpoMailErros);
    form->addRow(smtp->accessibleName(), smtp);
    form->addRow(parallel);

    gbSessoesErros = named(new QGroupBox(QStringLiteral("Sessões"), ts), "gbSessoesErros",
                           QStringLiteral("Sessões"));
    // One row for each session box: object name, caption and the record field it switches. Adding
    // a session takes a row here and a bool in the record; the loop below creates, binds and
    // places the box.
    const struct {
        const char* name;
        const char* caption;
        // A pointer to member names the field without needing a record, so the binding can apply
        // it to whichever record is being loaded or saved.
        bool Rec::*field;
    } kSessions[] = {
        {"ckSUpQuorvanelMailErros", "Envio de arquivos por tarefas", &Rec::v_SUpQuorvanelMailErros},
        {"ckSDnQuorvanelMailErros", "Recepção de arquivos por tarefas",
         &Rec::v_SDnQuorvanelMailErros},
        {"ckSUpFtpMailErros", "Envio de arquivos FTP", &Rec::v_SUpFtpMailErros},
        {"ckSDnFtpMailErros", "Recepção de arquivos FTP", &Rec::v_SDnFtpMailErros},
        {"ckSUpGenErros", "Envio de arquivos conforme BD", &Rec::v_SUpGenErros},
        {"ckSComandosMailErros", "Comandos", &Rec::v_SComandosMailErros},
        {"ckSUpAvulsosQuorvanelMailErros", "Envio de arquivos mód.cliente",
         &Rec::v_SUpAvulsosQuorvanelMailErros},
        {"ckSDnAvulsosQuorvanelMailErros", "Recepção de arquivos mód.cliente",
         &Rec::v_SDnAvulsosQuorvanelMailErros},
        {"ckSGeralMailErros", "Geral", &Rec::v_SGeralMailErros},
    };
    auto* sessions = new QVBoxLayout(gbSessoesErros);
    for (const auto& s : kSessions) {
        auto* box = check_box(gbSessoesErros, s.name, u8(s.caption));
        bindings_.check(box, s.field);
        sessions->addWidget(box);
        // The design ties the error-log rule to these three boxes too.
        const QString name = QString::fromLatin1(s.name);
        // The boxes are picked by object name, so renaming one of these rows in the table would
        // also drop its connection, with no error at build time.
        if (name == QStringLiteral("ckSGeralMailErros") ||
            name == QStringLiteral("ckSComandosMailErros") ||
            name == QStringLiteral("ckSUpGenErros")) {
            connect(box, &QCheckBox::clicked, this, [this] { ckGeraLogErrosClick(); });
        }
    }
    // Takes up the spare height, so the boxes stay together at the top of the group.
    sessions->addStretch();

    auto* groups = new QHBoxLayout;
    // Only the mail group stretches sideways; the sessions group keeps the width its captions
    // need.
    groups->addWidget(gbMailErros, 1);
    groups->addWidget(gbSessoesErros);
    auto* layout = new QVBoxLayout(ts);
    layout->addWidget(ckEnvMailErros);
    // The groups take all the height left under the check box, which gives the message text room
    // to grow with the window.
    layout->addLayout(groups, 1);
    return ts;
}

} // namespace qorvex::ui
