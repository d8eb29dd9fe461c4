#pragma once

// A session window docked in a plain main window with its lamp, as Orbel hosts it, and what the
// tests read back from it.

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <string>
#include <vector>

#include "support/find_child.h"
#include "ui/orbel/led.h"
#include "ui/orbel/session_window.h"

namespace qorvex::ui::test {

struct SessionHost {
    QMainWindow main;
    TfrmMsgTratador* janela;
    TLed* led;
    QStringList erros;

    explicit SessionHost(bool agregado) {
        janela = new TfrmMsgTratador(QStringLiteral("TrComand"), &main);
        main.addDockWidget(Qt::TopDockWidgetArea, janela);
        led = new TLed(QStringLiteral("TrComand"), &main);
        main.statusBar()->addWidget(led);
        QObject::connect(janela, &TfrmMsgTratador::erroLeitura,
                         [this](const QString& texto) { erros << texto; });
        janela->p_DefineAgregado(agregado);
        main.resize(900, 600);
        main.show();
    }

    void atualiza(const std::string& pasta, int sinalizacao = 0) {
        janela->p_AtualizaSessao(sinalizacao, *led, QString::fromStdString(pasta + "/Status.ini"),
                                 QString::fromStdString(pasta));
    }

    template <typename W>
    W* control(const char* name) const {
        return qorvex::test::child<W>(main, name);
    }

    // Every row of a list, its cells joined by "¦".
    std::vector<QString> rows(const char* list) const {
        const QAbstractItemModel* model = control<QTableView>(list)->model();
        std::vector<QString> found;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                cells << model->index(r, c).data().toString();
            }
            found.push_back(cells.join(QStringLiteral("¦")));
        }
        return found;
    }
    // The row of lvAtividades for a task, cells joined by "¦"; empty when it has none.
    QString activity(const QString& task) const {
        for (const QString& row : rows("lvAtividades")) {
            if (row.startsWith(task + QStringLiteral("¦"))) {
                return row;
            }
        }
        return {};
    }

    // A click on a row of lvAtividades.
    void pick_activity(int row) const {
        auto* atividades = control<QTableView>("lvAtividades");
        QTest::mouseClick(atividades->viewport(), Qt::LeftButton, {},
                          atividades->visualRect(atividades->model()->index(row, 0)).center());
    }

    // A task's page, or null.
    QWidget* page(const QString& task) const {
        int index = -1;
        return janela->f_IndTsTarefa(task, index) ? control<QTabWidget>("pcTarefas")->widget(index)
                                                  : nullptr;
    }
    QString memo(const QString& task) const {
        QWidget* p = page(task);
        return p ? p->findChild<QPlainTextEdit*>()->toPlainText() : QString();
    }
    QString page_status(const QString& task) const {
        QWidget* p = page(task);
        return p ? p->findChild<QLabel*>()->text() : QString();
    }
};

inline bool any_contains(const std::vector<QString>& rows, const QString& text) {
    for (const QString& row : rows) {
        if (row.contains(text)) {
            return true;
        }
    }
    return false;
}

} // namespace qorvex::ui::test
