/*
 * Writes one sample session to disk and saves its window three ways: standing alone, docked with
 * the details aggregated, and docked per task with an activity selected. The files must be written
 * first, because each window is filled by a single p_AtualizaSessao call that is given their
 * paths. All three windows use the same folder, so the pictures differ only in mode and framing.
 */
#include "session_window_shots.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ui/orbel/led.h"
#include "ui/orbel/session_window.h"

namespace qorvex::test {

namespace {

// Binary mode keeps the "\r\n" in the texts as written on every platform. The temporary stream is
// closed at the end of the statement, so the file is complete before a window reads it.
void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void write_session(const std::string& folder) {
    std::filesystem::create_directories(folder);
    write(folder + "/Status.ini", "[Status]\r\nSinalizacao=2\r\nStatusBar=Processando "
                                  "BANCO_RETORNO...\r\nAtivo=Sim\r\n");
    write(
        folder + "/1.tty",
        "06/03/2024 08:00:02 : [] ============ Reativando processamento COMANDOS "
        "============\r\n"
        "06/03/2024 08:00:03 : [FOLHA_PAGAMENTO] Arquivo recebido FOLHA_0324.txt (482.113 "
        "bytes)\r\n"
        "06/03/2024 08:00:04 : [FOLHA_PAGAMENTO] Movido para /srv/folha/entrada/FOLHA_0324.txt\r\n"
        "06/03/2024 08:00:05 : [BANCO_RETORNO] Conectando a ftp.banco.exemplo:21\r\n");
    // The second file carries on in time from the first. It holds the special cases: an error
    // line, a line without date or task, and a progress mark.
    write(folder + "/2.tty",
          "06/03/2024 08:00:07 : [BANCO_RETORNO] Enviado RET240306.ret (12.044 bytes)\r\n"
          "06/03/2024 08:00:08 : [NOTAS_FISCAIS] !!!Erro 550: permissão negada em /notas\r\n"
          "continuação da resposta do servidor\r\n"
          "06/03/2024 08:00:09 : [BANCO_RETORNO] 62%<<progresso>>\r\n");
}

// A main window with one session docked and its lamp in the status bar. Both are created with main
// as parent, which deletes them, so no destructor is needed.
struct Docked {
    QMainWindow main;
    ui::TfrmMsgTratador* window;
    ui::TLed* led;

    Docked(bool aggregated, const std::string& folder) {
        window = new ui::TfrmMsgTratador(QStringLiteral("TrComand"), &main);
        window->p_DefineCaption(QStringLiteral("Processa arquivos de COMANDOS"));
        window->p_DefineAgregado(aggregated);
        main.addDockWidget(Qt::TopDockWidgetArea, window);
        led = new ui::TLed(QStringLiteral("TrComand"), &main);
        main.statusBar()->addWidget(led);
        main.resize(780, 520);
        // Caption, mode and docking are settled before this call fills the window.
        window->p_AtualizaSessao(2, *led, QString::fromStdString(folder + "/Status.ini"),
                                 QString::fromStdString(folder));
    }
};

} // namespace

void save_session_windows(const std::function<void(QWidget*, const QString&)>& save,
                          const std::string& work_folder) {
    const std::string folder = work_folder + "/Qorvex.fms/TrComand.tty";
    write_session(folder);

    ui::TLed alone_led(QStringLiteral("TrComand"));
    ui::TfrmMsgTratador alone(QStringLiteral("TrComand"), nullptr);
    alone.p_DefineCaption(QStringLiteral("Processa arquivos de COMANDOS"));
    alone.p_DefineAgregado(true);
    alone.resize(752, 451);
    alone.p_AtualizaSessao(2, alone_led, QString::fromStdString(folder + "/Status.ini"),
                           QString::fromStdString(folder));
    save(&alone, QStringLiteral("orbel-sessao"));

    Docked aggregated(true, folder);
    save(&aggregated.main, QStringLiteral("orbel-sessao-agregada"));

    Docked per_task(false, folder);
    // The window is shown before the click, so that the table is laid out and the row has a real
    // position.
    per_task.main.show();
    auto* activities = per_task.main.findChild<QTableView*>(QStringLiteral("lvAtividades"));
    // Rows count from 0, so this clicks the second activity. The click goes to the viewport
    // because a table view takes its mouse input there and visualRect gives viewport coordinates.
    QTest::mouseClick(activities->viewport(), Qt::LeftButton, {},
                      activities->visualRect(activities->model()->index(1, 0)).center());
    save(&per_task.main, QStringLiteral("orbel-sessao-por-tarefa"));
}

} // namespace qorvex::test
