// Renders each window and page of the configuration program, filled from a sample configuration
// in a temporary data folder, and Orbel's windows, into <output folder>/<name>.png.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "agent/core/config/agent_config.h"
#include "orbel_screens.h"
#include "sample_config.h"
#include "session_window_shots.h"
#include "shared/ini.h"
#include "tray_shots.h"
#include "ui/common/modal_msg.h"
#include "ui/common/qt_translations.h"
#include "ui/config/activation_hour_dialog.h"
#include "ui/config/activation_window.h"
#include "ui/config/config_generico.h"
#include "ui/config/conn_edit_form.h"
#include "ui/config/param_picker.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/purge_filter_dialog.h"
#include "ui/config/quorvanel_config_dialog.h"
#include "ui/config/receive_filter_dialog.h"
#include "ui/config/rename_dialog.h"
#include "ui/config/task_form.h"
#include "ui/config/task_list_frame.h"
#include "ui/config/template_dialog.h"

namespace {

using namespace qorvex;

// Set in main before the first picture. It is shared state because save() is handed on as a
// callback taking just a widget and a name, which leaves no argument for the folder.
QString output;
int written = 0;
// Counts failed fit checks. It never stops a run, so one run reports each window that is too
// large, and main turns a count above zero into exit code 1.
int misfits = 0;

// A window that does not fit its screen, or whose buttons at the foot lie outside it, cannot be
// used there: said on the error output, and the run fails.
void check_fit(QWidget* window, const QString& name) {
    const QRect screen = window->screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, which take screen space too. They are
    // known once the window has been shown, so check_fit is called after save().
    bool fits = window->frameGeometry().width() <= screen.width() &&
                window->frameGeometry().height() <= screen.height();
    // The windows differ in which of these buttons they have, so a name that is not found is
    // skipped and does not count as a misfit.
    for (const char* button : {"btOk", "btCancelar", "btCancel"}) {
        if (auto* b = window->findChild<QPushButton*>(QString::fromLatin1(button))) {
            // A button's own position is relative to its parent, which may be a nested panel, so
            // it is mapped to the window first. The whole button must lie inside: in a window 600
            // high, a button 25 high at y = 580 ends at 604 and fails.
            const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
            fits = fits && window->rect().contains(at);
        }
    }
    if (!fits) {
        std::cerr << name.toStdString() << ": " << window->width() << "x" << window->height()
                  << " does not fit the screen of " << screen.width() << "x" << screen.height()
                  << "\n";
        ++misfits;
    }
}

// Shows the window, grabs it and writes <name>.png. The window stays shown afterwards, which
// check_fit and later grabs of the same window rely on. A second call with the same name
// overwrites the first file, so names must differ within a run.
void save(QWidget* window, const QString& name) {
    window->show();
    // Handling the show and layout events can post further ones, so several passes are made before
    // the grab. One pass could catch a half laid out window.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const QString file = QDir(output).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        // An unwritable file ends the run at once, unlike a misfit, since the pictures after it
        // would most likely fail the same way.
        std::exit(1);
    }
    ++written;
}

void write_tasks(agent::AgentConfig& config) {
    const char* const names[] = {"FOLHA_PAGAMENTO", "BANCO_RETORNO", "NOTAS_FISCAIS",
                                 "COMANDOS_NOITE"};
    int n = 0;
    for (const char* name : names) {
        agent::t_CfgTarefaEspecifica task;
        // The counter is raised here, so the tests of n below see 1 to 4. FOLHA_PAGAMENTO has n =
        // 1: Tx on, FTP upload off. BANCO_RETORNO has n = 2: Tx off, FTP upload on.
        task.v_DescricaoTarefa = std::string("Tarefa de exemplo número ") + std::to_string(++n);
        task.v_ExecutarTxQuorvanel = n % 2 == 1;
        task.v_ExecutarRxQuorvanel = true;
        task.v_ExecUploadFtp = n == 2;
        task.v_QualConfigFtp = 1;
        task.v_CfgFtp.v_ServidorFTP = "ftp.banco.exemplo";
        task.v_CfgFtp.v_UserNameFtp = "retorno";
        config.p_RegravaConfiguracaoEspecifica(name, task);
    }
}

// The tab widgets of a page that no other tab widget of the page holds, however deep in groups
// and scroll areas they sit.
QList<QTabWidget*> page_tabs(QWidget* page) {
    QList<QTabWidget*> out;
    // findChildren searches the whole tree, so it also returns tab widgets held by other tab
    // widgets, and the climb below sorts them out. If the page holds A and a page of A holds B, A
    // climbs to the page and is kept, while B stops at A and is dropped. B's turn comes when
    // save_pages goes into A.
    for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
        QWidget* up = tabs->parentWidget();
        // The climb ends without a null check because every widget found is a descendant of page.
        while (up != page && qobject_cast<QTabWidget*>(up) == nullptr) {
            up = up->parentWidget();
        }
        if (up == page) {
            out << tabs;
        }
    }
    return out;
}

// Every page of a tab widget and of the tab widgets inside it, each in front in turn.
void save_pages(QWidget* window, QTabWidget* tabs, const QString& prefix) {
    for (int i = 0; i < tabs->count(); ++i) {
        // The outer page must be in front before its nested tab widgets are walked, otherwise
        // their pages would be grabbed while hidden.
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        const auto inner = page_tabs(page);
        // The name grows by one object name per level, as in tarefa-<page>-<sub-page>. The tab
        // widget's own name is not part of it, so pages of two tab widgets side by side need
        // different object names.
        const QString name = prefix + QLatin1Char('-') + page->objectName();
        // A page holding further tab widgets gets no picture of its own, because each picture of a
        // nested page already shows it.
        if (inner.isEmpty()) {
            save(window, name);
            check_fit(window, name);
        }
        for (QTabWidget* nested : inner) {
            save_pages(window, nested, name);
        }
    }
}

// A task that shows a little of everything: every page and sub-page in front in turn.
void write_sample_task(agent::AgentConfig& config, const std::string& control) {
    agent::t_CfgTarefaEspecifica task;
    // The stored task is loaded first, so what write_tasks gave it, such as the description and
    // the FTP server, survives the rewrite below. write_tasks must therefore have run before.
    config.p_CarregaConfiguracaoEspecifica("BANCO_RETORNO", task);
    task.v_NomeCfgQuorvanel = control;
    task.v_QualConfigQuorvanel = 1;
    task.v_UsuarioQuorvanelLogon = "RETORNO";
    task.v_ContextoQuorvanelLogon = "BANCO";
    task.v_DiretorioUploads = "/srv/banco/saida";
    task.v_DestinoParaUpload = "BANCO01";
    task.v_EnvioProtoc = agent::epConforme;
    task.v_ProcAdicTxRxQuorvanel.v_Tx.v_Antes.v_PorCadaArquivo = {
        true, "/opt/banco/valida.sh [CaminhoArquivo] /R:Result.ini", 0};
    task.v_CfgMovAposOpUploadQrv = {agent::auMove, "", "/srv/banco/enviados", 30};
    task.v_CfgMovAposOpErroValidacaoAntesUpQrv = {agent::auInserePrefixo, "ERRO_", "", 0};
    task.v_EnviarSe = true;
    task.v_Ext1EnvSe = "rem";
    task.v_Ext2EnvSe = "ok";
    task.v_TiposDeComandos = 1;
    task.v_LinhasDeComandos = "/opt/banco/fecha-lote.sh\n/opt/banco/arquiva.sh";
    config.p_RegravaConfiguracaoEspecifica("BANCO_RETORNO", task);
}

// The new-task question as the task list asks it.
void save_new_task_dialog(ui::TfrConfigGenerico& form) {
    auto* list = form.findChild<ui::TfrListaDeTarefasCfg*>();
    // p_NovaTarefa does not return while its modal dialog is open, so the picture is queued
    // beforehand and taken from inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog != nullptr) {
            save(dialog, QStringLiteral("nova-tarefa"));
            check_fit(dialog, QStringLiteral("nova-tarefa"));
            // Queued, so the dialog closes after this function has finished with it. Without the
            // rejection the dialog would stay open and the run would wait for an answer.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    });
    list->p_NovaTarefa();
}

} // namespace

// Returns 0 when all is well, 1 when a window did not fit or a picture could not be written, and 2
// for wrong arguments.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Done before the first window is built, because widgets take their texts when they are
    // constructed.
    ui::load_qt_translations(app);
    // "forms": only the forms that must fit the smaller screens, each checked against it.
    const bool forms_only = argc == 3 && std::string(argv[2]) == "forms";
    if (argc != 2 && !forms_only) {
        std::cerr << "usage: ui_screenshots <output folder> [forms]\n";
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir temp;
    // The trailing slash is part of the value: file names are appended to it directly, as in data
    // + "Lumic.ini" for the tray.
    const std::string data = temp.path().toStdString() + "/data/";
    std::filesystem::create_directories(data);
    const std::string control = temp.path().toStdString() + "/quorvanel.ini";
    f_GravaIni(control, "Servidor", "Endereco", "quorvanel.exemplo");
    {
        // The writer lives in its own block and is gone before the config below is opened, so the
        // forms work from what was stored on disk and not from values left in memory.
        agent::AgentConfig writer(data);
        writer.p_CarregaConfiguracaoGenerica();
        agent::t_CfgMonGenerico rec = test::sample_general_config(control);
        rec.v_ModoExibicaoTarefasCfg = 3;
        writer.p_RegravaConfiguracaoGenerica(rec);
        write_tasks(writer);
    }

    agent::AgentConfig config(data);
    ui::TfrConfigGenerico form(config);
    save_pages(&form, form.findChild<QTabWidget*>(QStringLiteral("pcOperacao")),
               QStringLiteral("configuracao-geral"));
    save_new_task_dialog(form);
    if (forms_only) {
        write_sample_task(config, control);
        ui::TfrConfigEspec task_form(config, QStringLiteral("BANCO_RETORNO"));
        save_pages(&task_form, task_form.findChild<QTabWidget*>(QStringLiteral("PageControl1")),
                   QStringLiteral("tarefa"));
        std::cout << written << " screenshots in " << output.toStdString() << "\n";
        return misfits == 0 ? 0 : 1;
    }

    ui::TfrModalMsg warning(QStringLiteral("Arquivo de configuração Quorvanel não existe: "
                                           "\"/etc/quorvanel/cliente.ini\""),
                            ui::MessageKind::warning, QStringLiteral("Atenção"), 322,
                            Qt::AlignHCenter);
    save(&warning, QStringLiteral("mensagem-atencao"));
    ui::TfrModalMsg question(QStringLiteral("Deseja realmente apagar TODAS as tarefas "
                                            "selecionadas?"),
                             ui::MessageKind::question, QStringLiteral("Por favor, confirme"), 322,
                             Qt::AlignLeft);
    save(&question, QStringLiteral("mensagem-pergunta"));
    ui::TfrRenSist rename(QStringLiteral("Altera nome tarefa"), QStringLiteral("BANCO_RETORNO"));
    save(&rename, QStringLiteral("renomear-tarefa"));
    // A copy, so the two cells changed below stay out of the configuration that later pictures
    // use.
    agent::t_JanelasAtivacao grid = config.v_CfgMonGenerico()->v_JanelasAtivacao[0];
    grid[2][14] = {true, 0, 30, 0};
    grid[0][3] = {false, 0, 59, 0};
    ui::TfrJanAtivacao windows(QStringLiteral("Entradas"), grid);
    save(&windows, QStringLiteral("janelas-ativacao"));
    // Opens the cell [2][14] set above, so this picture and the one of the grid show the same
    // hour.
    ui::TfrPropJanAtiv hour(2, 14, grid[2][14]);
    save(&hour, QStringLiteral("propriedades-hora"));
    agent::t_Periodicidade schedule;
    schedule.v_TipoPer = 2;
    schedule.v_TipoAgenda = 2;
    // The encoder gives an empty result for an impossible date, and 0 is then used in its place.
    schedule.v_DataAgenda = try_encode_date(2024, 3, 6).value_or(0);
    schedule.v_HoraAgenda = try_encode_time(8, 0, 0).value_or(0);
    schedule.v_HoraChecked = true;
    schedule.v_HoraAgendaFim = try_encode_time(18, 30, 0).value_or(0);
    schedule.v_HoraFimChecked = true;
    ui::TfrPerExecucao periodicity;
    periodicity.p_CfgParaTela(schedule);
    save(&periodicity, QStringLiteral("periodicidade-agendada"));
    // The same schedule and the same widget are used again with another type, and p_CfgParaTela
    // must be called once more for the change to reach the screen.
    schedule.v_TipoPer = 1;
    schedule.v_Intervalo = 2.5;
    periodicity.p_CfgParaTela(schedule);
    save(&periodicity, QStringLiteral("periodicidade-intervalo"));
    ui::TConnEditForm connection(QString::fromStdString(config.data_folder()));
    save(&connection, QStringLiteral("cadeia-conexao"));
    ui::TConnWizard wizard(connection.data_link_folder());
    save(&wizard, QStringLiteral("cadeia-conexao-assistente"));
    ui::TfrCfgQuorvanel network(QString::fromStdString(config.data_folder() + "QuorvanelApi.ini"));
    save(&network, QStringLiteral("configuracao-quorvanel"));
    // save goes in as the callback, so these pictures are counted in written, but their fit is not
    // checked.
    test::save_session_windows(save, temp.path().toStdString());
    ui::TfrGabarito gabarito(
        QStringLiteral("[Dados]\nNota=%Arquivo%\nQuem=%Origem% para %Destino%\n"
                       "Tarefa=%Tarefa%\nDescrição=%Descricao%\n"),
        QStringLiteral("Tarefa=NOTAS_FISCAIS"));
    save(&gabarito, QStringLiteral("gabarito-protocolo"));
    test::save_orbel_screens(data, save);
    agent::t_CfgTarefaEspecifica filter;
    filter.v_FiltroRefArq = "RET*.TXT";
    filter.v_FiltroTipoArqCons = 2;
    filter.v_FiltroNumControle = 1234;
    filter.v_FiltroStatusLogon = 2;
    filter.v_FiltroStatusDest = 2;
    filter.v_FiltroOrigem = "BANCO";
    filter.v_FiltroDestino = "TODOS";
    filter.v_FiltroFlagData = 7;
    filter.v_filtroDataRef = "01/12/2026";
    filter.v_FiltroHorarioEntrada = try_encode_time(8, 0, 0).value_or(0);
    filter.v_FiltroHabHorarioEntrada = true;
    filter.v_FiltroDataRefFinal = "10/12/2026";
    filter.v_FiltroHorarioEntradaFinal = try_encode_time(18, 30, 0).value_or(0);
    filter.v_FiltroPesquisaExpurgo = true;
    filter.v_FiltroFlagDataExclusao = 3;
    filter.v_FiltroDataExclusao = try_encode_date(2026, 11, 30).value_or(0);
    filter.v_FiltroTipoExclusao = 1;
    filter.v_FiltroOrigemExclusao = "(QUALQUER)";
    ui::TfrFiltroRx receive(QStringLiteral("BANCO_RETORNO"));
    receive.p_CfgParaTela(filter);
    save(&receive, QStringLiteral("filtro-recepcao"));
    // This dialog comes from the receive form, so it is taken after the filter has been loaded
    // there.
    save(receive.purge_dialog(), QStringLiteral("filtro-expurgo"));
    filter.v_FiltroIsn = 987654;
    // A new form for the same filter plus a file number, so nothing from the earlier picture
    // carries over.
    ui::TfrFiltroRx single(QStringLiteral("BANCO_RETORNO"));
    single.p_CfgParaTela(filter);
    save(&single, QStringLiteral("filtro-recepcao-arquivo-especifico"));
    // Stored this late in the full run, so the pictures above show BANCO_RETORNO as write_tasks
    // left it.
    write_sample_task(config, control);
    ui::TfrConfigEspec task_form(config, QStringLiteral("BANCO_RETORNO"));
    save_pages(&task_form, task_form.findChild<QTabWidget*>(QStringLiteral("PageControl1")),
               QStringLiteral("tarefa"));
    ui::TfrmCampos picker;
    save(&picker, QStringLiteral("parametros-arquivo"));
    // Comes last because save_tray hides every top-level window. It writes its own file from a
    // grab of the screen, hence the full path, and its result adds 1, or 0 when the display has no
    // tray.
    written += test::save_tray(data, QDir(output).filePath(QStringLiteral("painel-bandeja.png")));
    std::cout << written << " screenshots in " << output.toStdString() << "\n";
    return misfits == 0 ? 0 : 1;
}
