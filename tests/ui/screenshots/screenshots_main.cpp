// Renders each window and page of the configuration program, filled from a sample configuration
// in a temporary data folder, and Orbel's windows, into <output folder>/<name>.png.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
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
#include "ui/config/activation_hour_dialog.h"
#include "ui/config/activation_window.h"
#include "ui/config/config_generico.h"
#include "ui/config/conn_edit_form.h"
#include "ui/config/periodicity_frame.h"
#include "ui/config/quorvanel_config_dialog.h"
#include "ui/config/rename_dialog.h"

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
    test::save_session_windows(save, temp.path().toStdString());
    test::save_orbel_screens(data, save);
    written += test::save_tray(data, QDir(output).filePath(QStringLiteral("painel-bandeja.png")));
    std::cout << written << " screenshots in " << output.toStdString() << "\n";
    return 0;
}
