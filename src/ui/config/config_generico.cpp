/*
 * Loads the general configuration record into the form, checks the operator's edits and writes the
 * record back. rec_ is the form's record, on_file_ is the record as last read and serves to notice
 * a save made elsewhere, and v_JanelasAtivacaoAux keeps the activation windows apart until a save.
 * FormCreate() fills controls and copies from the file, and f_SalvaConfiguracao() takes the way
 * back. The constructor builds the pages first, because FormCreate() writes into their controls.
 */
#include "ui/config/config_generico.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "shared/files.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "ui/common/file_edit.h"
#include "ui/common/focus_out.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/common/screen_fit.h"
#include "ui/config/activation_window.h"
#include "ui/config/config_write.h"
#include "ui/config/conn_edit_form.h"
#include "ui/config/interval_text.h"
#include "ui/config/quorvanel_cfg_file.h"
#include "ui/config/quorvanel_config_dialog.h"
#include "ui/config/tab_marking.h"
#include "ui/config/task_list_frame.h"

namespace qorvex::ui {

namespace {

QPushButton* bottom_button(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint) {
    auto* b = named(new QPushButton(caption, parent), name, caption);
    b->setToolTip(hint);
    return b;
}

// Brings forward every page that holds the widget, however deep.
void show_page_of(QWidget* widget) {
    for (QWidget* up = widget; up->parentWidget() != nullptr; up = up->parentWidget()) {
        QWidget* stack = up->parentWidget();
        // QTabWidget keeps its pages in an inner stacked widget, so a page's tab widget is its
        // grandparent. indexOf() rules out other widgets at that depth, and the climb goes on to
        // the window so that outer pages come forward too.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
            tabs != nullptr && tabs->indexOf(up) >= 0) {
            tabs->setCurrentWidget(up);
        }
    }
}

// The error mail's subject and body must each contain their marker; the two leaving rules below
// put a missing one back.
const QString kSubjectMarker = QStringLiteral("[AssuntoAutomatico]");
const QString kBodyMarker = QStringLiteral("[TextoAutomatico]");

} // namespace

TfrConfigGenerico::TfrConfigGenerico(agent::AgentConfig& config, QWidget* parent)
    : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("TfrConfigGenerico"));
    setWindowTitle(QStringLiteral("Configurações Gerais Agente Quorvanel"));
    setAccessibleName(windowTitle());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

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
    pcOperacao->addTab(build_intervals_page(), QStringLiteral("Intervalos de Ativação"));
    pcOperacao->addTab(build_connections_page(), QStringLiteral("Conexões e Sessões genéricas"));
    pcOperacao->addTab(build_events_page(), QStringLiteral("Registro de Eventos"));

    auto* btOk = bottom_button(this, "btOk", QStringLiteral("OK"),
                               QStringLiteral("Salva edições pendentes, fecha tela e RETORNA."));
    auto* btAplicar =
        bottom_button(this, "btAplicar", QStringLiteral("Aplicar"),
                      QStringLiteral("Salva edições pendentes e permanece nesta tela"));
    auto* btCancel =
        bottom_button(this, "btCancel", QStringLiteral("Cancelar"),
                      QStringLiteral("Cancela as edições PENDENTES, fecha tela e RETORNA"));
    // Push buttons in a QDialog are auto-default, so Enter in a text field could press one of
    // them. Switched off, Enter there neither saves nor cancels.
    btOk->setAutoDefault(false);
    btAplicar->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    // A refused or failed save keeps the form open with the operator's text still in it.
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
    // Measured before the pages go into scroll areas: afterwards the size hint no longer tells how
    // much room their contents want.
    const QSize natural = sizeHint();
    scroll_pages(pcOperacao);
    fit_to_screen(this, natural);

    // The editor works on its own copy, so windows changes only after "OK".
    window_editor_ = [](QWidget* owner, const QString& suffix, agent::t_JanelasAtivacao& windows) {
        TfrJanAtivacao editor(suffix, windows, owner);
        if (editor.exec() == QDialog::Accepted) {
            windows = editor.v_JanAtiv;
        }
    };

    set_quorvanel_config_editor([](QWidget* owner, const QString& file) {
        TfrCfgQuorvanel editor(file, owner);
        editor.exec();
    });
    set_connection_string_editor([this](QWidget* owner, const QString& text) {
        TConnEditForm editor(QString::fromStdString(config_.data_folder()), owner);
        return editor.Edit(text);
    });

    // Needs the pages and cfg_file_ in place, as it fills them.
    FormCreate();
    // The search goes through all levels, so tab widgets inside pages are marked as well.
    for (QTabWidget* tabs : findChildren<QTabWidget*>()) {
        mark_active_tab(tabs);
    }
}

// The two editors are opened through hooks; a button without its editor stays disabled rather
// than doing nothing when pressed.
void TfrConfigGenerico::set_quorvanel_config_editor(QuorvanelConfigEditor editor) {
    cfg_file_->set_editor(std::move(editor));
}

void TfrConfigGenerico::set_connection_string_editor(ConnectionStringEditor editor) {
    connection_string_editor_ = std::move(editor);
    // An empty function converts to false and disables the button.
    btConnStr->setEnabled(static_cast<bool>(connection_string_editor_));
}

// Runs at construction and again as the reload step passed to may_write_over(), where the file's
// values replace what was typed.
void TfrConfigGenerico::FormCreate() {
    pcOperacao->setCurrentIndex(0);
    pcConexoes->setCurrentWidget(tsQuorvanel);
    // Both copies start equal. Edits later go into rec_, while on_file_ stays as the mark to
    // compare the file with.
    rec_ = on_file_ = read_file();
    bindings_.load(rec_);
    for (int k = 0; k < agent::kSessionKinds; ++k) {
        // The intervals are handled apart from bindings_, because the fields show minutes and the
        // record holds milliseconds.
        interval_edits_[k]->setText(
            interval_minutes_text(rec_.v_TempoDormeConsulta[static_cast<std::size_t>(k)]));
    }
    cfg_file_->show_default_when_empty();
    frListaDeTarefasCfg->p_PreencheListaDeTarefas();
    v_JanelasAtivacaoAux = rec_.v_JanelasAtivacao;
    // Applied after loading, so the mail groups match the box as it now stands.
    ckEnvMailErrosClick();
}

agent::t_CfgMonGenerico TfrConfigGenerico::read_file() const {
    config_.p_CarregaConfiguracaoGenerica();
    return *config_.v_CfgMonGenerico();
}

// Compares a fresh read with on_file_ and not with rec_, so the operator's own pending edits do
// not count as a conflict.
bool TfrConfigGenerico::saved_elsewhere() const {
    agent::t_CfgMonGenerico now = read_file();
    // The task list's view is this form's to keep: a view chosen elsewhere is no conflict.
    now.v_ModoExibicaoTarefasCfg = on_file_.v_ModoExibicaoTarefasCfg;
    return !(now == on_file_);
}

// The order matters: first the conflict question, then the markers, the controls and the checks,
// and the write last. Each refusal returns false before rec_ has changed, except where the reload
// has run.
bool TfrConfigGenerico::f_SalvaConfiguracao() {
    if (!may_write_over(this, saved_elsewhere(), QStringLiteral("A configuração geral"),
                        [this] { FormCreate(); })) {
        return false;
    }
    // Values are gathered in a local copy, so a refused check below leaves rec_ as it was.
    agent::t_CfgMonGenerico rec = rec_;
    // The focus may still be in one of these fields, its leaving rule not yet run. Called here,
    // before bindings_.save() reads the controls, the rules make sure the markers are saved.
    edAssuntoMailErrosExit();
    meCorpoMailErrosExit();
    bindings_.save(rec);
    if (control_file_missing(this, rec.v_NomeCfgQuorvanel)) {
        show_quorvanel_page();
        return false;
    }
    for (int k = 0; k < agent::kSessionKinds; ++k) {
        // An empty result means the text was refused. The first refused interval ends the save,
        // and the operator is taken to its field.
        const auto milliseconds = interval_milliseconds(interval_edits_[k]->text());
        if (!milliseconds) {
            p_Atencao(this, interval_refused_text(interval_edits_[k]->text()));
            show_page_of(interval_edits_[k]);
            interval_edits_[k]->setFocus();
            return false;
        }
        rec.v_TempoDormeConsulta[static_cast<std::size_t>(k)] = *milliseconds;
    }
    rec.v_JanelasAtivacao = v_JanelasAtivacaoAux;
    // The write below takes rec_, so it is set first. If the write fails, rec_ keeps the new
    // values and on_file_ the old ones, and a further try still compares with the last record
    // read.
    rec_ = rec;
    const bool written =
        write_configuration(this, [&] { return config_.p_RegravaConfiguracaoGenerica(rec_); });
    if (written) {
        // Without this read, the next "Aplicar" would take this form's own save for one made
        // elsewhere.
        on_file_ = read_file();
    }
    return written;
}

void TfrConfigGenerico::show_quorvanel_page() {
    // Outer page first, then the page inside it, so the field is in view when it gets the focus.
    pcOperacao->setCurrentWidget(tsConexoesOperacao);
    pcConexoes->setCurrentWidget(tsQuorvanel);
    cfg_file_->focus_edit();
}

void TfrConfigGenerico::ckEnvMailErrosClick() {
    gbMailErros->setEnabled(ckEnvMailErros->isChecked());
    gbSessoesErros->setEnabled(ckEnvMailErros->isChecked());
}

void TfrConfigGenerico::ckGeraLogErrosClick() {
    edArqLogErros->setEnabled(ckGeraLogErros->isChecked());
    ckGeraLogErrosParcial->setEnabled(ckGeraLogErros->isChecked());
}

void TfrConfigGenerico::ckGeraLogEventosClick() {
    for (FileEdit* edit : event_log_edits_) {
        edit->setEnabled(ckGeraLogEventos->isChecked());
    }
}

// The marker counts anywhere in the text, so a second call adds nothing. "Falha" becomes
// "[AssuntoAutomatico]Falha", and an empty subject becomes the marker alone.
void TfrConfigGenerico::edAssuntoMailErrosExit() {
    if (!edAssuntoMailErros->text().contains(kSubjectMarker)) {
        edAssuntoMailErros->setText(kSubjectMarker + edAssuntoMailErros->text());
    }
}

void TfrConfigGenerico::meCorpoMailErrosExit() {
    if (!meCorpoMailErros->toPlainText().contains(kBodyMarker)) {
        // Here the marker gets a line of its own above the text. The text is set only when the
        // marker is missing, since setPlainText() also clears the memo's undo history.
        meCorpoMailErros->setPlainText(kBodyMarker + QLatin1Char('\n') +
                                       meCorpoMailErros->toPlainText());
    }
}

TfrConfigGenerico::~TfrConfigGenerico() {
    release_focus(this);
}

} // namespace qorvex::ui
