#include "ui/orbel/session_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/common/named.h"
#include "ui/orbel/event_rows_model.h"
#include "ui/orbel/led.h"
#include "ui/orbel/session_widgets.h"

namespace qorvex::ui {

namespace {

// One flag for the whole process: setting it through any caller changes it for every session
// window.
bool g_RolagemAutomatica = true;

// The design's width, or the date and time in full where the font is wider than the design's.
int largura_horario(const QWidget& view, int design) {
    // With a design width of 120, a text of 130 pixels gives 142, while one of 100 gives 112 and
    // the 120 stays. The 12 leaves room around the text.
    return std::max(
        design, view.fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")) + 12);
}

} // namespace

TfrmMsgTratador::TfrmMsgTratador(const QString& sessionName, QWidget* parent)
    : QDockWidget(parent) {
    setObjectName(sessionName);
    setProperty("tag", 1);
    // The window belongs to the main form: it floats or docks, but only Orbel takes it away.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    // The strip has to exist before p_DefineCaption and the handlers below, which use its label,
    // button and palette.
    p_MontaFaixa();
    auto* area = new QWidget(this);
    p_MontaListas(area);
    setWidget(area);
    resize(752, 451);
    p_DefineCaption(tr("Processamento de arquivos"));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // now is null when the focus leaves the application, which also makes the strip inactive.
        // The window itself is tested apart because isAncestorOf does not count a widget as its
        // own ancestor.
        const bool ativa = now != nullptr && (now == this || isAncestorOf(now));
        if (ativa != v_Ativa) {
            v_Ativa = ativa;
            p_CoresFaixa();
        }
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool flutuando) {
        // Undocking makes sense only while docked, so the button goes away when the window floats;
        // p_CoresFaixa then changes the caption's weight.
        btUndock->setVisible(!flutuando);
        p_CoresFaixa();
    });
}

TfrmMsgTratador::~TfrmMsgTratador() = default;

void TfrmMsgTratador::p_MontaFaixa() {
    pnCaptionAux = named(new QFrame(this), "pnCaptionAux");
    pnCaptionAux->setAutoFillBackground(true);
    auto* linha = new QHBoxLayout(pnCaptionAux);
    linha->setContentsMargins(4, 1, 1, 1);
    lbCaptionAux = new QLabel(pnCaptionAux);
    lbCaptionAux->setObjectName(QStringLiteral("lbCaptionAux"));
    QFont pequena = lbCaptionAux->font();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.9);
    lbCaptionAux->setFont(pequena);
    lbCaptionAux->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btUndock = named(new QToolButton(pnCaptionAux), "btUndock", tr("Desacoplar"));
    btUndock->setText(QStringLiteral("H"));
    btUndock->setToolTip(tr("Desacoplar"));
    btUndock->setAutoRaise(true);
    connect(btUndock, &QToolButton::clicked, this, [this] { setFloating(true); });
    linha->addWidget(lbCaptionAux, 1);
    linha->addWidget(btUndock);
    pnCaptionAux->installEventFilter(this);
    setTitleBarWidget(pnCaptionAux);
    p_CoresFaixa();
}

void TfrmMsgTratador::p_MontaListas(QWidget* area) {
    auto* coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    Splitter1 = named(new QSplitter(Qt::Vertical, area), "Splitter1");

    // The column order here must match the kColAtividade constants, as the one of v_Detalhes must
    // match kColHorario, kColTarefa and kColDescricao.
    v_Atividades =
        new EventRowsModel({tr("Tarefa"), tr("Status"), tr("Último Evento"), tr("Horário")}, this);
    lvAtividades = report_view("lvAtividades", v_Atividades, Splitter1);
    lvAtividades->setSelectionMode(QAbstractItemView::SingleSelection);
    const int largura_atividades[] = {110, 100, 200, 120};
    for (int c = 0; c < 4; ++c) {
        lvAtividades->setColumnWidth(c, largura_atividades[c]);
    }
    // Set after the loop, so that the measured width replaces the fixed 120 of the table.
    lvAtividades->setColumnWidth(kColAtividadeHorario, largura_horario(*lvAtividades, 120));
    connect(lvAtividades, &QTableView::clicked, this, &TfrmMsgTratador::p_ClicouAtividade);

    pcTarefas = named(new QTabWidget(Splitter1), "pcTarefas");
    pcTarefas->setDocumentMode(true);
    tsTarefa = named(new QWidget(pcTarefas), "tsTarefa", tr("Detalhes"));
    auto* detalhes = new QVBoxLayout(tsTarefa);
    detalhes->setContentsMargins(0, 0, 0, 0);
    detalhes->setSpacing(2);
    v_Detalhes = new EventRowsModel({tr("Horário"), tr("Tarefa"), tr("Descrição do evento")}, this);
    lvTarefas = report_view("lvTarefas", v_Detalhes, tsTarefa);
    lvTarefas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTarefas->setColumnWidth(kColHorario, largura_horario(*lvTarefas, 115));
    lvTarefas->setColumnWidth(kColTarefa, 120);
    lvTarefas->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches the copy and select-all keys before the table does; the table's own copy
    // would take just the current cell.
    lvTarefas->installEventFilter(this);
    stStatusTab = status_line("stStatusTab", tsTarefa);
    detalhes->addWidget(lvTarefas, 1);
    detalhes->addWidget(stStatusTab);
    // This page stays at index 0. The loops over task pages start at 1 and depend on it.
    pcTarefas->addTab(tsTarefa, tr("Detalhes"));

    mnPopupMenu = named(new QMenu(this), "mnPopupMenu");
    miCopiar = mnPopupMenu->addAction(tr("Copiar"));
    miCopiar->setObjectName(QStringLiteral("miCopiar"));
    miCopiar->setShortcut(QKeySequence::Copy);
    miSelecTudo = mnPopupMenu->addAction(tr("Selecionar tudo"));
    miSelecTudo->setObjectName(QStringLiteral("miSelecTudo"));
    miSelecTudo->setShortcut(QKeySequence::SelectAll);
    connect(miCopiar, &QAction::triggered, this, &TfrmMsgTratador::p_Copiar);
    connect(miSelecTudo, &QAction::triggered, this, &TfrmMsgTratador::p_SelecionarTudo);
    connect(lvTarefas, &QWidget::customContextMenuRequested, this, [this](const QPoint& onde) {
        // The position comes in the coordinates of the viewport, not of the table with its header,
        // so it is the viewport that maps it to the screen.
        mnPopupMenu->popup(lvTarefas->viewport()->mapToGlobal(onde));
    });

    Splitter1->addWidget(lvAtividades);
    Splitter1->addWidget(pcTarefas);
    // Extra height is shared one part to the activities and three to the details; the indexes
    // follow the order of the two addWidget calls.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 3);
    stStatus = status_line("stStatus", area);
    coluna->addWidget(Splitter1, 1);
    coluna->addWidget(stStatus);
}

// Called on each change of focus or docking. The colours come afresh from the application's
// palette, so nothing of the previous state is carried over; bold marks a docked window.
void TfrmMsgTratador::p_CoresFaixa() {
    QPalette cores = pnCaptionAux->palette();
    const QPalette sistema = QApplication::palette();
    const QColor texto =
        v_Ativa ? sistema.color(QPalette::Window) : sistema.color(QPalette::WindowText);
    cores.setColor(QPalette::Window,
                   v_Ativa ? sistema.color(QPalette::Highlight) : QColor(166, 203, 240));
    cores.setColor(QPalette::WindowText, texto);
    cores.setColor(QPalette::ButtonText, texto);
    pnCaptionAux->setPalette(cores);
    QFont fonte = lbCaptionAux->font();
    fonte.setBold(!isFloating());
    lbCaptionAux->setFont(fonte);
}

// The caption is kept in three places: the window title, the visible strip and the name read by
// assistive tools. Changing it elsewhere would let them drift apart.
void TfrmMsgTratador::p_DefineCaption(const QString& caption) {
    setWindowTitle(caption);
    lbCaptionAux->setText(caption);
    pnCaptionAux->setAccessibleName(caption);
}

bool TfrmMsgTratador::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnCaptionAux && event->type() == QEvent::MouseButtonPress) {
        // Focus only: the press goes on to the dock widget, which drags and undocks by it.
        lvTarefas->setFocus(Qt::MouseFocusReason);
        return false;
    }
    if (watched == lvTarefas && event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->matches(QKeySequence::Copy)) {
            miCopiar->trigger();
            // Returning true ends the handling here, so the table does not act on the same key
            // again.
            return true;
        }
        if (tecla->matches(QKeySequence::SelectAll)) {
            miSelecTudo->trigger();
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

// Shows the page of the clicked task and selects its rows in the details. A task without a page of
// its own leaves only the details page visible, and its rows are still selected.
void TfrmMsgTratador::p_ClicouAtividade(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const QString tarefa = v_Atividades->f_Celula(index.row(), 0);
    for (int i = 1; i < pcTarefas->count(); ++i) {
        // Hidden pages keep their index, so f_IndTsTarefa still finds them.
        pcTarefas->setTabVisible(i, false);
    }
    int pagina = 0;
    if (f_IndTsTarefa(tarefa, pagina)) {
        pcTarefas->setTabVisible(pagina, true);
        pcTarefas->setCurrentIndex(pagina);
    }
    // Runs of neighbouring rows as one range each: a long log selects in a few ranges.
    QItemSelection linhas;
    int primeira = -1;
    int inicio = -1;
    const int total = v_Detalhes->rowCount();
    // Runs one step past the last row to close a run that reaches the end. With tasks A, B, B, A,
    // a click on A starts a run at 0 and closes it at 1, then starts one at 3 and closes it at 4:
    // ranges 0-0 and 3-3, with primeira staying 0.
    for (int r = 0; r <= total; ++r) {
        const bool da_tarefa = r < total && v_Detalhes->f_Celula(r, kColTarefa) == tarefa;
        if (da_tarefa && inicio < 0) {
            inicio = r;
            primeira = primeira < 0 ? r : primeira;
        } else if (!da_tarefa && inicio >= 0) {
            linhas.select(v_Detalhes->index(inicio, 0), v_Detalhes->index(r - 1, 0));
            inicio = -1;
        }
    }
    // The ranges cover column 0 and the Rows flag widens them to whole rows. With no matching row
    // the old selection is simply cleared.
    lvTarefas->selectionModel()->select(linhas, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    if (primeira >= 0) {
        lvTarefas->scrollTo(v_Detalhes->index(primeira, 0));
    }
}

// Finds a page by the task name stored as tab data, not by its visible title. On failure index is
// set to -1, so callers may use it only after a true result.
bool TfrmMsgTratador::f_IndTsTarefa(const QString& task, int& index) const {
    for (int i = 1; i < pcTarefas->count(); ++i) {
        if (pcTarefas->tabBar()->tabData(i).toString() == task) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

void TfrmMsgTratador::p_SelecionarTudo() {
    lvTarefas->selectAll();
}

void TfrmMsgTratador::p_Copiar() {
    QModelIndexList linhas = lvTarefas->selectionModel()->selectedRows();
    // The selection model lists rows in the order of its ranges, which depends on how they were
    // picked; sorting restores the order on screen.
    std::sort(linhas.begin(), linhas.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString texto;
    for (const QModelIndex& linha : linhas) {
        // Each row becomes one line, its cells parted by single spaces, as in "time task
        // description", and ended by a carriage return and line feed.
        for (int c = 0; c < v_Detalhes->columnCount(); ++c) {
            if (c > 0) {
                texto += QLatin1Char(' ');
            }
            texto += v_Detalhes->f_Celula(linha.row(), c);
        }
        texto += QStringLiteral("\r\n");
    }
    // With nothing selected this puts an empty text on the clipboard, replacing what was there.
    QApplication::clipboard()->setText(texto);
}

void TfrmMsgTratador::p_DefineRolagemAutomatica(bool on) {
    g_RolagemAutomatica = on;
}

bool TfrmMsgTratador::f_RolagemAutomatica() {
    return g_RolagemAutomatica;
}

} // namespace qorvex::ui
