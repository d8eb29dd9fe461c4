// The task form's pages for the network service and the command files, in the order of their
// tabs, each control tied to its field.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

#include "ui/common/file_edit.h"
#include "ui/config/after_op_box.h"
#include "ui/config/form_parts.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/proc_adic_box.h"
#include "ui/config/radio_group.h"
#include "ui/config/task_form.h"

namespace qorvex::ui {

namespace {

using Rec = agent::t_CfgTarefaEspecifica;

// Shared by the upload and the download subfolder combos, so both offer the same answers at the
// same positions: 0 for the general default, 1 for Sim, 2 for Não. Reordering or inserting an item
// here shifts both combos, and each is tied to its own record field.
const QStringList kSubfolderItems = {QStringLiteral("Default Cfg.Geral"), QStringLiteral("Sim"),
                                     QStringLiteral("Não")};

// The caption is not drawn by the combo. It is handed to named(), and a caller that wants a
// visible label reads it back through accessibleName() when it adds the form row, which keeps the
// label and the accessible text the same.
QComboBox* combo(QWidget* parent, const char* name, const QString& caption,
                 const QStringList& items) {
    auto* box = named(new QComboBox(parent), name, caption);
    // Adding items to an empty QComboBox makes the first one current, so the combo starts at
    // position 0 and not with a blank selection until a record is loaded.
    box->addItems(items);
    return box;
}

// A page of the form: its content scrolls when the window is smaller than the page.
std::pair<QWidget*, QVBoxLayout*> scrolled_page(const char* name, const QString& caption) {
    // The page is created without a parent, so whoever receives it from the build method has to
    // place it in a parent widget, which then owns it and everything below it.
    auto* ts = page(nullptr, name, caption);
    auto* scroll = new QScrollArea(ts);
    // Lets the content widget follow the width and height of the viewport. Without it the content
    // would keep its own preferred size and leave the rest of a wide window empty.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(ts);
    // The scroll area fills the page to its edges; the default margins would put a second border
    // around the content.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Two different levels are returned: the outer page, which the build method passes on as its
    // result, and the layout inside the scrolled content, where the controls go. Anything added to
    // the page itself would sit outside the scroll area.
    return {ts, top_aligned(content)};
}

} // namespace

// Builds the page from the top down: the row with the on/off switch, the schedule and the server
// button, then the file references, then the subpages. The two lower blocks come from their own
// methods, which tie their controls to the record themselves, so nothing has to be collected from
// them here.
QWidget* TfrConfigEspec::build_upload_page() {
    auto [ts, layout] = scrolled_page("tsEnvioQuorvanel", QStringLiteral("Envio via Quorvanel"));
    auto* group = new QGroupBox(QStringLiteral("Enviar arquivos via Quorvanel"));
    // The switch is tied through head_fields_, as on the download page, while the references below
    // go through rest_fields_. The commands page differs: its switch is in rest_fields_. Keep the
    // set when moving a switch, since the two sets are separate bindings.
    auto* active =
        sim_nao_field(group, "rgExecutarTxQuorvanel", QStringLiteral("Ativar esta sessão"),
                      head_fields_, &Rec::v_ExecutarTxQuorvanel);
    auto* schedule = periodicity(group, "frPerExecEnvio", &Rec::v_PerEnvQrv);
    auto* server = jump_button(group, "Button2", QStringLiteral("Servidor Quorvanel..."), false);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addLayout(session_row(active, schedule, server));
    group_layout->addWidget(build_upload_references(group));
    group_layout->addWidget(build_upload_subpages(group));
    // The group was created without a parent, and adding it to the layout makes the scrolled
    // content its owner.
    layout->addWidget(group);
    return ts;
}

// Works in three passes: create the controls, tie them to the record, then lay them out. The
// layout pass takes its row labels from the controls' accessible names, so a caption is written
// once, where the control is created.
QWidget* TfrConfigEspec::build_upload_references(QWidget* parent) {
    auto* refs = new QGroupBox(QStringLiteral("Referências dos arquivos a transmitir"), parent);
    auto* recipient = line_edit(refs, "edUsuarioDestinoUpload", QStringLiteral("Destinatário:"));
    auto* description = line_edit(refs, "edDescricaoUpload", QStringLiteral("Descrição arquivos:"));
    auto* folder =
        folder_edit(refs, "edDiretorioSaida",
                    QStringLiteral("Diretório de onde serão lidos os arquivos a serem enviados:"),
                    QStringLiteral("Diretório de saída para este sistema"));
    auto* reference = line_edit(refs, "edRefArq", QStringLiteral("Referência arquivos:"));
    // The group title serves as the visible label of the combo, so the combo needs no form row of
    // its own. The download page has no such group and labels its combo in a row instead.
    auto* subfolder_group = new QGroupBox(QStringLiteral("Subpasta Nome Tarefa"), refs);
    auto* subfolder = combo(subfolder_group, "cbUsarSubpastaTarefaUp",
                            QStringLiteral("Subpasta Nome Tarefa"), kSubfolderItems);
    (new QVBoxLayout(subfolder_group))->addWidget(subfolder);
    auto* partial = check_box(refs, "ckTratParciais",
                              QStringLiteral("Tratar arquivos parciais? Caminho referência:"));
    auto* partial_ref =
        new FileEdit("edRefParciais", QStringLiteral("Caminho referência"),
                     {QStringLiteral("Caminho referência"), {}, {}, {}, false, false}, refs);
    // The reference path can be edited only while partial files are to be handled. Its text is
    // kept when the box is cleared, because only the enabled state changes.
    connect(partial, &QCheckBox::toggled, partial_ref, &QWidget::setEnabled);
    // Sets the starting state by hand, because toggled is emitted only on a change: loading a
    // record whose flag is false into a box that is already unchecked emits nothing, and the path
    // would stay editable.
    partial_ref->setEnabled(false);
    // Leaving the recipient or the description also trims the lock name, as it always has.
    for (QLineEdit* edit : {recipient, description}) {
        // The lock name edit belongs to the download page. The lambda captures the form and reads
        // the member when the signal fires, so this page may be built before that edit exists; a
        // copy of the pointer taken here could be stale. The edit must exist by the time the user
        // can leave either field.
        connect(edit, &QLineEdit::editingFinished, this,
                [this] { reduce_to_file_name(edNomeControleLock); });
    }
    rest_fields_.text(recipient, &Rec::v_DestinoParaUpload);
    rest_fields_.text(description, &Rec::v_DescricaoParaUpload);
    // A folder or file edit is a compound widget, so the binding takes the inner line edit, while
    // the layout below takes the whole widget with it.
    rest_fields_.text(folder->edit(), &Rec::v_DiretorioUploads);
    rest_fields_.text(reference, &Rec::v_RefArq);
    rest_fields_.choice(subfolder, &Rec::v_UsarSubpastaTarefaUp);
    rest_fields_.check(partial, &Rec::v_TratParciais);
    rest_fields_.text(partial_ref->edit(), &Rec::v_RefParciais);

    auto* form = new QFormLayout;
    form->addRow(recipient->accessibleName(), recipient);
    form->addRow(description->accessibleName(), description);
    form->addRow(folder->edit()->accessibleName(), folder);
    form->addRow(reference->accessibleName(), reference);
    // This pair stays out of the form layout because the check box text already acts as the label
    // of the path. The stretch of 1 gives the path all the width the check box leaves.
    auto* partial_row = new QHBoxLayout;
    partial_row->addWidget(partial);
    partial_row->addWidget(partial_ref, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addLayout(partial_row);
    auto* right = new QVBoxLayout;
    right->addWidget(subfolder_group);
    right->addWidget(build_protocol_group(refs));
    // Takes up the spare height, so the subfolder and protocol groups stay at the top when the
    // left column is taller.
    right->addStretch();
    auto* columns = new QHBoxLayout(refs);
    // Stretch factors 3 and 2 share the width: of 1000 spare pixels about 600 go to the references
    // and 400 to the groups on the right, as far as minimum sizes allow.
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    return refs;
}

// The controls are kept in members and, unlike those of the neighbouring groups, are not tied to
// record fields here. The signals connected below lead to protocol_enabling(),
// p_PreencheGabaritos() and p_VerGabarito(), which run on the form and not on this group.
QWidget* TfrConfigEspec::build_protocol_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("Gerar protocolos de arquivos"), parent);
    // The three radio buttons share this group as their parent, which is what makes Qt treat them
    // as exclusive. Giving one another parent would let two be checked at once.
    rgProtNao =
        named(new QRadioButton(QStringLiteral("Não"), group), "rgProtNao", QStringLiteral("Não"));
    rgProtConforme = named(new QRadioButton(QStringLiteral("Conforme origem x destino"), group),
                           "rgProtConforme", QStringLiteral("Conforme origem x destino"));
    rgProtEspecifico = named(new QRadioButton(QStringLiteral("Específico"), group),
                             "rgProtEspecifico", QStringLiteral("Específico"));
    const QString list_hint = QStringLiteral("Gabaritos de protocolo disponíveis no contexto");
    cbListaGabaritos = named(new QComboBox(group), "cbListaGabaritos", list_hint);
    cbListaGabaritos->setToolTip(list_hint);
    // Bases the width on a fixed minimum of 16 characters plus an icon, not on the items.
    // Otherwise one long template name could widen the right column each time the list is filled.
    cbListaGabaritos->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbListaGabaritos->setMinimumContentsLength(16);
    const QString view_hint = QStringLiteral("Ver gabarito específico selecionado");
    btVerGabaritoSelecionado =
        named(new QPushButton(QStringLiteral("..."), group), "btVerGabaritoSelecionado", view_hint);
    btVerGabaritoSelecionado->setToolTip(view_hint);
    const QString refresh_hint = QStringLiteral("Atualiza lista de gabaritos conforme o contexto");
    btAtualizaListaGabaritos = named(new QPushButton(QStringLiteral("Atualizar"), group),
                                     "btAtualizaListaGabaritos", refresh_hint);
    btAtualizaListaGabaritos->setToolTip(refresh_hint);
    // toggled fires when the button is chosen and again when another one replaces it, by the user
    // or by code, so this single connection covers both directions.
    connect(rgProtEspecifico, &QRadioButton::toggled, this, [this] { protocol_enabling(); });
    // clicked, unlike toggled, is not emitted by setChecked(), so checking this button from code
    // does not fill the list; only the user choosing it does.
    connect(rgProtEspecifico, &QRadioButton::clicked, this, [this] {
        // Fills the list only when it is empty, so clicking the button again keeps the items and
        // the selection. If a fill yields no items, the next click tries again.
        if (cbListaGabaritos->count() == 0) {
            p_PreencheGabaritos(false);
        }
    });
    // The refresh button calls the fill whatever the list holds, and passes true where the first
    // fill passes false.
    connect(btAtualizaListaGabaritos, &QPushButton::clicked, this,
            [this] { p_PreencheGabaritos(true); });
    connect(btVerGabaritoSelecionado, &QPushButton::clicked, this, [this] {
        // The current index is -1 while the list is empty or nothing is selected; the button then
        // does nothing.
        if (cbListaGabaritos->currentIndex() >= 0) {
            p_VerGabarito();
        }
    });

    auto* radios = new QHBoxLayout;
    radios->addWidget(rgProtNao);
    radios->addWidget(rgProtConforme);
    radios->addWidget(rgProtEspecifico);
    radios->addStretch();
    auto* list = new QHBoxLayout;
    list->addWidget(cbListaGabaritos, 1);
    list->addWidget(btVerGabaritoSelecionado);
    list->addWidget(btAtualizaListaGabaritos);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(radios);
    layout->addLayout(list);
    return group;
}

// The tabs follow the course of a transfer: what happens before sending, what happens after it,
// and the rules that depend on file extensions. Each box is added to the layout that sub_page()
// has already given its tab, so the order of the calls is the order on screen.
QWidget* TfrConfigEspec::build_upload_subpages(QWidget* parent) {
    auto* tabs = named(new QTabWidget(parent), "pcEnvioQuorvanel");
    auto* before = sub_page(tabs, "tsAntesEnvioQrv", QStringLiteral("Antes do envio"));
    ckProcurarArquivosFTP =
        check_box(before, "ckProcurarArquivosFTP",
                  QStringLiteral("Obter os arquivos via Recepção FTP configurado nesta tarefa"));
    // Checking or clearing the box is passed on at once to the rgVincTxQuorvanel group through
    // set_sim(). The check box itself gets no field binding here, so it acts as a second handle on
    // that choice. The member is read when the signal fires, not now.
    connect(ckProcurarArquivosFTP, &QCheckBox::toggled, this,
            [this](bool on) { set_sim(rgVincTxQuorvanel, on); });
    before->layout()->addWidget(ckProcurarArquivosFTP);
    // The four flags are positional and follow a pattern over this page and the download page: the
    // first is false throughout, the second is true for sending and false for receiving, the third
    // is true for boxes that run before the transfer, the fourth for boxes that concern the whole
    // group. Here, before a group of uploads, that gives false, true, true, true; before each
    // upload only the last one changes to false.
    before->layout()->addWidget(proc_box(
        before, "CfgProcAdicAntesTxQrvGrupo",
        QStringLiteral("Antes de iniciar o GRUPO de transmissões de arquivos para o Quorvanel"),
        {false, true, true, true}));
    before->layout()->addWidget(
        proc_box(before, "CfgProcAdicAntesTxQrvCada",
                 QStringLiteral("Antes de CADA arquivo ser enviado (validação externa)"),
                 {false, true, true, false}));
    // The null argument stands where the other calls of after_box() name a control for the number
    // of days to keep files.
    before->layout()->addWidget(after_box(
        before, "CfgMovAposOpErroValidTxQrv",
        QStringLiteral("Se der erro na validação externa a ser feita antes do arquivo ser "
                       "enviado, ou se arquivo já fora enviado anteriormente"),
        nullptr, &Rec::v_CfgMovAposOpErroValidacaoAntesUpQrv));

    auto* after = sub_page(tabs, "tsDepoisEnvioQrv", QStringLiteral("Depois do envio"));
    after->layout()->addWidget(proc_box(
        after, "CfgProcAdicDepoisTxQrvCada",
        QStringLiteral("Após o procedimento de transmissão de cada arquivo (com ou sem sucesso)"),
        {false, true, false, false}));
    after->layout()->addWidget(
        after_box(after, "CfgMovAposOpDepoisTxQrv", QStringLiteral("Após arquivo ser enviado"),
                  "edDiasManterAposUploadQrv", &Rec::v_CfgMovAposOpUploadQrv));
    after->layout()->addWidget(proc_box(after, "CfgProcAdicDepoisTxQrvGrupo",
                                        QStringLiteral("Após concluir este grupo de tarefas"),
                                        {false, true, false, true}));

    auto* ext = sub_page(tabs, "tsExtensoesEnvioQrv",
                         QStringLiteral("Dependêncis sobre extensões de arquivos"));
    // One call ties a check box and two extension edits to three fields of their own, so the send
    // rule here and the do-not-send rule below can be set independently. Swapping the last two
    // field pointers would exchange the file's extension with that of its companion.
    ext->layout()->addWidget(extension_rule(
        ext, "CkEnviarSe", QStringLiteral("Enviar arq. de extensão"), "edExt1EnvSe", "edExt2EnvSe",
        QStringLiteral("se, e somente se, encontrar mesmo arq. de extensão              no "
                       "diretório de saída"),
        &Rec::v_EnviarSe, &Rec::v_Ext1EnvSe, &Rec::v_Ext2EnvSe));
    ext->layout()->addWidget(extension_rule(
        ext, "ckNaoEnviarSe", QStringLiteral("Não enviar arq. de extensão"), "edExt1NaoEnvSe",
        "edExt2NaoEnvSe",
        QStringLiteral("se encontrar mesmo arq. de extensão             no diretório de saída"),
        &Rec::v_NaoEnviarSe, &Rec::v_Ext1NaoEnvSe, &Rec::v_Ext2NaoEnvSe));
    return tabs;
}

// Same frame as the upload page, with the query filter, the lock settings and the action on the
// listed files in between. What applies to receiving files is gathered in gbDownload, apart from
// the action choice above it.
QWidget* TfrConfigEspec::build_download_page() {
    auto [ts, layout] =
        scrolled_page("tsRecepcaoQuorvanel", QStringLiteral("Recepção via Quorvanel"));
    auto* group = new QGroupBox(QStringLiteral("Receber arquivos via Quorvanel"));
    auto* active =
        sim_nao_field(group, "rgExecutarRxQuorvanel", QStringLiteral("Ativar esta sessão"),
                      head_fields_, &Rec::v_ExecutarRxQuorvanel);
    auto* schedule = periodicity(group, "frPerExecReceber", &Rec::v_PerRecQrv);
    auto* server = jump_button(group, "btAbreCfgServQuorvanel",
                               QStringLiteral("Servidor Quorvanel..."), false);

    auto* filter_label = new QLabel(
        QStringLiteral("Filtro para consulta de arquivos no servidor Quorvanel:"), group);
    auto* filter = named(new QPushButton(QStringLiteral("Editar filtro..."), group),
                         "btEditarFiltro", QStringLiteral("Editar filtro..."));
    connect(filter, &QPushButton::clicked, this, [this] { p_EditarFiltro(); });
    // The positions run from 0 to 4, with presence of the lock file at 3 and its absence at 4. The
    // combo is tied to a record field, so new kinds belong at the end.
    auto* lock_kind = combo(group, "cbTipoBloqueio", QStringLiteral("Tipo de bloqueio:"),
                            {QStringLiteral("Automático"), QStringLiteral("Sempre Bloqueado"),
                             QStringLiteral("Sempre Liberado"), QStringLiteral("Presença arquivo"),
                             QStringLiteral("Ausência arquivo")});
    // Held in a member because the recipient and description edits of the upload page trim this
    // name too, besides its own editingFinished below.
    edNomeControleLock = line_edit(group, "edNomeControleLock",
                                   QStringLiteral("Nome arquivo para controle de bloqueio:"));
    connect(edNomeControleLock, &QLineEdit::editingFinished, this,
            [this] { reduce_to_file_name(edNomeControleLock); });
    rest_fields_.choice(lock_kind, &Rec::v_TipoBloqueio);
    rest_fields_.text(edNomeControleLock, &Rec::v_NomeControleLock);

    auto* action_group =
        new QGroupBox(QStringLiteral("Para cada arquivo retornado pela consulta"), group);
    rgAcaoSobreListaArqDisp = new RadioGroup(
        "rgAcaoSobreListaArqDisp", QStringLiteral("Para cada arquivo retornado pela consulta"),
        {QStringLiteral("Receber"), QStringLiteral("Excluir")}, 2, action_group);
    // The surrounding group box already shows this caption, so the inner title is cleared and its
    // frame flattened to avoid showing both twice.
    rgAcaoSobreListaArqDisp->setTitle({});
    rgAcaoSobreListaArqDisp->setFlat(true);
    (new QVBoxLayout(action_group))->addWidget(rgAcaoSobreListaArqDisp);
    connect(rgAcaoSobreListaArqDisp, &RadioGroup::indexChanged, this,
            [this] { rgAcaoSobreListaArqDispClick(); });
    // A custom binding with one function for each direction: the first sets the radio group from
    // the record, the second writes the choice back. Both run later and reach the group through
    // the form, so the form must outlive the binding.
    rest_fields_.custom(
        [this](const Rec& r) { rgAcaoSobreListaArqDisp->setIndex(r.v_AcaoSobreListaArqDisp); },
        [this](Rec& r) {
            // A negative index means that no option is selected; the record then keeps the value
            // it had. Otherwise the position is cast straight to the enumeration: Receber gives 0
            // and Excluir gives 1, so the order of the captions must match the enumeration.
            if (rgAcaoSobreListaArqDisp->index() >= 0) {
                r.v_AcaoSobreListaArqDisp =
                    static_cast<agent::t_AcaoSobreListaArqDisp>(rgAcaoSobreListaArqDisp->index());
            }
        });

    // One parent for the folder, the subfolder choice and the subpages. In Qt, disabling or hiding
    // it does the same to all of them, so none needs handling by itself.
    gbDownload = named(new QGroupBox(group), "gbDownload");
    auto* folder = folder_edit(gbDownload, "edDiretorioDecifrados",
                               QStringLiteral("Diretório para receber arquivos:"),
                               QStringLiteral("Diretório para receber arquivos"));
    auto* subfolder = combo(gbDownload, "cbUsarSubpastaTarefaDn",
                            QStringLiteral("Subpasta Nome Tarefa:"), kSubfolderItems);
    rest_fields_.text(folder->edit(), &Rec::v_DiretorioDecifrados);
    rest_fields_.choice(subfolder, &Rec::v_UsarSubpastaTarefaDn);
    auto* download_form = new QFormLayout;
    download_form->addRow(folder->edit()->accessibleName(), folder);
    download_form->addRow(subfolder->accessibleName(), subfolder);
    auto* download_layout = new QVBoxLayout(gbDownload);
    download_layout->addLayout(download_form);
    download_layout->addWidget(build_download_subpages(gbDownload));

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(filter_label);
    filter_row->addWidget(filter);
    filter_row->addStretch();
    auto* form = new QFormLayout;
    form->addRow(lock_kind->accessibleName(), lock_kind);
    form->addRow(edNomeControleLock->accessibleName(), edNomeControleLock);
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addLayout(session_row(active, schedule, server));
    group_layout->addLayout(filter_row);
    group_layout->addLayout(form);
    group_layout->addWidget(action_group);
    group_layout->addWidget(gbDownload);
    layout->addWidget(group);
    return ts;
}

// Mirrors the upload subpages: before, after and extension rules, with the tabs owned by the
// parent passed in. The check boxes of the middle tab come from a table, since they differ only in
// name, caption and field.
QWidget* TfrConfigEspec::build_download_subpages(QWidget* parent) {
    auto* tabs = named(new QTabWidget(parent), "pcRecepcaoQuorvanel");
    auto* before = sub_page(tabs, "tsAntesRecepcaoQrv", QStringLiteral("Antes de receber"));
    before->layout()->addWidget(proc_box(before, "CfgProcAdicAntesRxQrvGrupo",
                                         QStringLiteral("Antes de iniciar este GRUPO de tarefas"),
                                         {false, false, true, true}));
    before->layout()->addWidget(proc_box(before, "CfgProcAdicAntesRxQrvCada",
                                         QStringLiteral("Antes da recepção de CADA arquivo"),
                                         {false, false, true, false}));

    auto* after = sub_page(tabs, "tsDepoisRecepcaoQrv", QStringLiteral("Depois de receber"));
    // A further plain check box needs just one more row: the loop creates it, ties it to its field
    // and places it. The rows appear on screen in this order, above the command boxes. The
    // captions are narrow strings with accented letters, so they go through u8() to become text
    // for Qt.
    const struct {
        const char* name;
        const char* caption;
        bool Rec::*field;
    } checks[] = {
        {"ckNaoMarcaComoRx", "Após receber arquivo, não marcá-lo como recebido pelo usuário logado",
         &Rec::v_NaoMarcaComoRx},
        {"ckIgnorarErroArqRxExistente",
         "Ignorar erro se arquivo a receber já existir, mantendo arquivo anterior",
         &Rec::v_IgnoraErroArqRxJaExistente},
        {"ckChecarAposRx", "Checar arquivo após receber", &Rec::v_ChecarArquivoAposReceber},
    };
    for (const auto& c : checks) {
        auto* box = check_box(after, c.name, u8(c.caption));
        rest_fields_.check(box, c.field);
        after->layout()->addWidget(box);
    }
    after->layout()->addWidget(proc_box(after, "CfgProcAdicDepoisRxQrvCada",
                                        QStringLiteral("Após a recepção de CADA arquivo"),
                                        {false, false, false, false}));
    after->layout()->addWidget(proc_box(after, "CfgProcAdicDepoisRxQrvGrupo",
                                        QStringLiteral("Após concluir este GRUPO de tarefas"),
                                        {false, false, false, true}));
    ckTransmitirRecebidosParaFTP = check_box(
        after, "ckTransmitirRecebidosParaFTP",
        QStringLiteral("Transmitir arquivos da pasta de recebidos para servidor FTP configurado "
                       "nesta tarefa"));
    // The receiving counterpart of the FTP box on the upload page: the new state goes to
    // rgVincRxQuorvanel, and no field is tied to the check box here.
    connect(ckTransmitirRecebidosParaFTP, &QCheckBox::toggled, this,
            [this](bool on) { set_sim(rgVincRxQuorvanel, on); });
    after->layout()->addWidget(ckTransmitirRecebidosParaFTP);

    auto* ext = sub_page(tabs, "tsExtensoesRecepcaoQrv",
                         QStringLiteral("Dependêncis entre extensões de arquivos"));
    ext->layout()->addWidget(extension_rule(
        ext, "ckNaoReceberSe", QStringLiteral("Não receber arq. de extensão"), "edExt1NaoRecSe",
        "edExt2NaoRecSe",
        QStringLiteral("se não existir mesmo arq. de extensão             na pasta de entrada"),
        &Rec::v_NaoReceberSe, &Rec::v_Ext1NaoRecSe, &Rec::v_Ext2NaoRecSe));
    ext->layout()->addWidget(extension_rule(
        ext, "ckReceberSe", QStringLiteral("Receber arq. de extensão"), "edExt1RecSe",
        "edExt2RecSe",
        QStringLiteral("se não existir arq. de mesmo nome com extensão              na pasta de "
                       "entrada"),
        &Rec::v_ReceberSe, &Rec::v_Ext1RecSe, &Rec::v_Ext2RecSe));
    return tabs;
}

// One switch and one schedule serve two alternative sources of commands, order files or typed
// lines. Both group boxes stay on the page, and the type choice decides which of them is enabled.
QWidget* TfrConfigEspec::build_commands_page() {
    auto [ts, layout] = scrolled_page("tsComandos", QStringLiteral("Execução de Comandos"));
    auto* group = new QGroupBox(QStringLiteral("Tratar comandos e scripts"));
    auto* active =
        sim_nao_field(group, "rgExecutarArqComandos", QStringLiteral("Ativar esta sessão"),
                      rest_fields_, &Rec::v_ExecutarArqComandos);
    auto* schedule = periodicity(group, "frPerExecComando", &Rec::v_PerCmd);
    rgTiposDeComandos =
        choice_field(group, "rgTiposDeComandos", QStringLiteral("Tipo de comandos"),
                     {QStringLiteral("Arquivos de ordens"), QStringLiteral("Linhas de comando")},
                     rest_fields_, &Rec::v_TiposDeComandos);
    // Position 0 enables the order files and position 1 the command lines; with no choice, at -1,
    // both are disabled. The two boxes are created only further down, so the index must not change
    // before this method has finished, which holds as long as records are loaded afterwards.
    connect(rgTiposDeComandos, &RadioGroup::indexChanged, this, [this](int index) {
        gbArqsComando->setEnabled(index == 0);
        gbLinhasDeComando->setEnabled(index == 1);
    });

    gbArqsComando = named(new QGroupBox(QStringLiteral("Arquivos de ordens"), group),
                          "gbArqsComando", QStringLiteral("Arquivos de ordens"));
    auto* reference = new FileEdit("edRefComandos", QStringLiteral("Caminho referência:"),
                                   {QStringLiteral("Caminho referência"), {}, {}, {}, false, false},
                                   gbArqsComando);
    rest_fields_.text(reference->edit(), &Rec::v_RefComandos);
    auto* reference_row = new QHBoxLayout;
    reference_row->addWidget(new QLabel(QStringLiteral("Caminho referência:"), gbArqsComando));
    reference_row->addWidget(reference, 1);
    auto* files_layout = new QVBoxLayout(gbArqsComando);
    files_layout->addLayout(reference_row);
    files_layout->addWidget(after_box(gbArqsComando, "CfgMovAposOpOrdemProc",
                                      QStringLiteral("Após cada arquivo de ordem ser processado"),
                                      "edDiasManterAposComando", &Rec::v_CfgMovAposOpComando));

    gbLinhasDeComando = named(new QGroupBox(QStringLiteral("Linhas de comandos"), group),
                              "gbLinhasDeComando", QStringLiteral("Linhas de comandos"));
    auto* lines = named(new QPlainTextEdit(gbLinhasDeComando), "meLinhasDeComandos",
                        QStringLiteral("Linhas de comandos"));
    // A long command stays on one line on screen, so a line break in view is a real one in the
    // text and not the effect of wrapping.
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The Tab key moves on to the next control instead of entering a tab character, so the
    // keyboard user is not caught in the editor.
    lines->setTabChangesFocus(true);
    rest_fields_.text(lines, &Rec::v_LinhasDeComandos);
    (new QVBoxLayout(gbLinhasDeComando))->addWidget(lines);

    auto* group_layout = new QVBoxLayout(group);
    // The null argument takes the place of the server button of the other two pages; commands have
    // no server to jump to here.
    group_layout->addLayout(session_row(active, schedule, nullptr));
    group_layout->addWidget(rgTiposDeComandos);
    group_layout->addWidget(gbArqsComando);
    // Spare height in the group goes to the command lines, where a taller editor shows more text,
    // and not to the boxes above.
    group_layout->addWidget(gbLinhasDeComando, 1);
    layout->addWidget(group);
    return ts;
}

} // namespace qorvex::ui
