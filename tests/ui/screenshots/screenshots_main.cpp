// Renders each window and page of the configuration program, filled from a sample configuration
// in a temporary data folder, into <output folder>/<name>.png.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "agent/core/config/agent_config.h"
#include "sample_config.h"
#include "shared/ini.h"
#include "ui/common/modal_msg.h"
#include "ui/config/activation_hour_dialog.h"
#include "ui/config/activation_window.h"
#include "ui/config/config_generico.h"
#include "ui/config/conn_edit_form.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/quorvanel_config_dialog.h"
#include "ui/config/rename_dialog.h"
#include "ui/lumic/tray_menu.h"

namespace {

using namespace qorvex;

QString output;
int written = 0;

void save(QWidget* window, const QString& name) {
    window->show();
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
    const QString file = QDir(output).filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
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

// Every page of a tab widget and of the tab widgets inside it, each in front in turn.
void save_pages(QWidget* window, QTabWidget* tabs, const QString& prefix) {
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QWidget* page = tabs->widget(i);
        const auto inner = page->findChildren<QTabWidget*>(QString(), Qt::FindDirectChildrenOnly);
        const QString name = prefix + QLatin1Char('-') + page->objectName();
        if (inner.isEmpty()) {
            save(window, name);
        } else {
            save_pages(window, inner.front(), name);
        }
    }
}

void wait_until(const std::function<bool()>& condition) {
    for (int i = 0; i < 100 && !condition(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The tray panel's icon in the tray host the script starts, with its menu open, cut from the
// screen around both.
void save_tray(const std::string& data) {
    wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); });
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::cerr << "no tray on this display: the tray panel is left out\n";
        return;
    }
    // The windows shown before would cover the corner the tray sits in.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    ui::PanelSettings settings;
    settings.program_folder = data;
    settings.settings_file = data + "Lumic.ini";
    ui::TfrTrayMenu tray(settings, {}, false);
    wait_until([&] { return !tray.RxTrayIcon1().geometry().isEmpty(); });
    // The embedded icon does not know where the host put it; the script puts the host, 160 x 32,
    // at the bottom right of the screen, and the menu opens above it as it does on a click there.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect host(screen.right() - 159, screen.bottom() - 31, 160, 32);
    QMenu& menu = tray.popMenuTray();
    menu.popup(QPoint(host.left(), host.top() - menu.sizeHint().height()));
    wait_until([&] { return menu.isVisible(); });
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QRect area = host.united(menu.geometry()).adjusted(-40, -20, 0, 0) & screen;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    const QString file = QDir(output).filePath(QStringLiteral("painel-bandeja.png"));
    if (!shot.save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        std::exit(1);
    }
    ++written;
    menu.hide();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: ui_screenshots <output folder>\n";
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir temp;
    const std::string data = temp.path().toStdString() + "/data/";
    std::filesystem::create_directories(data);
    const std::string control = temp.path().toStdString() + "/quorvanel.ini";
    f_GravaIni(control, "Servidor", "Endereco", "quorvanel.exemplo");
    {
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
    agent::t_JanelasAtivacao grid = config.v_CfgMonGenerico()->v_JanelasAtivacao[0];
    grid[2][14] = {true, 0, 30, 0};
    grid[0][3] = {false, 0, 59, 0};
    ui::TfrJanAtivacao windows(QStringLiteral("Entradas"), grid);
    save(&windows, QStringLiteral("janelas-ativacao"));
    ui::TfrPropJanAtiv hour(2, 14, grid[2][14]);
    save(&hour, QStringLiteral("propriedades-hora"));
    agent::t_Periodicidade schedule;
    schedule.v_TipoPer = 2;
    schedule.v_TipoAgenda = 2;
    schedule.v_DataAgenda = try_encode_date(2024, 3, 6).value_or(0);
    schedule.v_HoraAgenda = try_encode_time(8, 0, 0).value_or(0);
    schedule.v_HoraChecked = true;
    schedule.v_HoraAgendaFim = try_encode_time(18, 30, 0).value_or(0);
    schedule.v_HoraFimChecked = true;
    ui::TfrPerExecucao periodicity;
    periodicity.p_CfgParaTela(schedule);
    save(&periodicity, QStringLiteral("periodicidade-agendada"));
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
    save_tray(data);
    std::cout << written << " screenshots in " << output.toStdString() << "\n";
    return 0;
}
