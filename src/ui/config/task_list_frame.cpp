#include "ui/config/task_list_frame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/file_read.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/rename_dialog.h"
#include "ui/config/task_files.h"
#include "ui/config/task_form.h"
#include "ui/config/task_list_icons.h"
#include "ui/config/task_list_print.h"
#include "ui/config/task_list_view.h"
#include "ui/config/task_names.h"
#include "ui/config/task_rows.h"

namespace qorvex::ui {

namespace {

constexpr int kColumnWidths[kTaskColumns] = {140, 200, 150, 100, 100, 100, 100, 100, 100};
const char* const kColumnCaptions[kTaskColumns] = {
    "Tarefa",        "Descrição",    "Sessões configuradas",
    "Último FTP em", "Servidor FTP", "Usuário FTP",
    "Operação FTP",  "Criada em",    "Alterada em"};
const QString kExists = QStringLiteral("Já existe tarefa com este nome!");
const QString kRenameError = QStringLiteral("Erro renomeando tarefa!");
constexpr int kTitleBarButtons = 160;

QToolButton* tool_button(QWidget* parent, const char* name, const QString& hint,
                         const QIcon& icon) {
    auto* b = named(new QToolButton(parent), name, hint);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
}

QToolButton* tool_button(QWidget* parent, const char* name, const QString& hint,
                         QStyle::StandardPixmap icon) {
    return tool_button(parent, name, hint, parent->style()->standardIcon(icon));
}

// A task file that is there but holds no text an INI reader can take (binary data) or cannot be
// read at all: the operator is told which one instead of seeing a row of defaults.
bool task_file_readable(const std::string& file) {
    // An empty file passes: a failed read or a NUL byte is what makes a file unreadable here.
    std::string contents;
    return platform::read_whole_file(file, contents) == 0 &&
           contents.find('\0') == std::string::npos;
}

} // namespace

TfrListaDeTarefasCfg::TfrListaDeTarefasCfg(agent::AgentConfig& config, int& view_mode,
                                           QWidget* parent)
    : QWidget(parent), config_(config), view_mode_(view_mode),
      model_(new QStandardItemModel(0, kTaskColumns, this)),
      // One icon for every row: looking it up per row decodes its images 2,000 times.
      row_icon_(style()->standardIcon(QStyle::SP_FileIcon)) {
    setObjectName(QStringLiteral("frListaDeTarefasCfg"));
    for (int c = 0; c < kTaskColumns; ++c) {
        model_->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumnCaptions[c]));
    }

    auto* gbTarefas = named(new QWidget(this), "gbTarefas");
    tool_bar_ = new QHBoxLayout(gbTarefas);
    tool_bar_->setContentsMargins(0, 0, 0, 0);
    auto* btNovo = tool_button(gbTarefas, "btNovo", QStringLiteral("Nova tarefa"),
                               QStyle::SP_FileDialogNewFolder);
    btEditar_ = tool_button(gbTarefas, "btEditar", QStringLiteral("Editar parâmetros da tarefa"),
                            QStyle::SP_FileDialogDetailedView);
    btCopia_ =
        tool_button(gbTarefas, "btCopia", QStringLiteral("Copiar tarefa"), QStyle::SP_FileLinkIcon);
    btRename_ = tool_button(gbTarefas, "btRename", QStringLiteral("Alterar o nome da tarefa"),
                            rename_icon());
    btRemove_ =
        tool_button(gbTarefas, "btRemove", QStringLiteral("Apagar tarefa"), QStyle::SP_TrashIcon);
    auto* btPrint = tool_button(gbTarefas, "btPrint", QStringLiteral("Imprimir lista de tarefas"),
                                print_icon());
    for (QToolButton* b : {btNovo, btEditar_, btCopia_, btRename_, btRemove_, btPrint}) {
        tool_bar_->addWidget(b);
    }
    tool_bar_->addStretch();
    auto* pnModoExib = named(new QWidget(gbTarefas), "pnModoExib");
    auto* modes = new QHBoxLayout(pnModoExib);
    modes->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
    } kModes[4] = {{"btIconesGrandes", "Ícones grandes", QStyle::SP_DesktopIcon},
                   {"btIconesPequenos", "Ícones pequenos", QStyle::SP_FileIcon},
                   {"btLista", "Lista", QStyle::SP_FileDialogListView},
                   {"btDetalhes", "Detalhes", QStyle::SP_FileDialogDetailedView}};
    for (int m = 0; m < 4; ++m) {
        view_buttons_[m] = tool_button(pnModoExib, kModes[m].name,
                                       QString::fromUtf8(kModes[m].hint), kModes[m].icon);
        view_buttons_[m]->setCheckable(true);
        connect(view_buttons_[m], &QToolButton::clicked, this, [this, m] { set_view_mode(m); });
        modes->addWidget(view_buttons_[m]);
    }
    tool_bar_->addWidget(pnModoExib);

    lvTarefas_ = named(new TaskListView(model_, this), "lvTarefas", QStringLiteral("Tarefas"));
    for (int c = 0; c < kTaskColumns; ++c) {
        lvTarefas_->details()->header()->resizeSection(c, kColumnWidths[c]);
    }
    stLinhaStatus_ = named(new QLabel(this), "stLinhaStatus");
    stLinhaStatus_->setFrameShape(QFrame::StyledPanel);

    mnListTarefas_ = named(new QMenu(this), "mnListTarefas");
    auto* miNova = mnListTarefas_->addAction(QStringLiteral("Nova..."), this,
                                             &TfrListaDeTarefasCfg::p_NovaTarefa);
    auto* miEditar = mnListTarefas_->addAction(QStringLiteral("Editar..."), this,
                                               &TfrListaDeTarefasCfg::p_EditaTarefa);
    auto* miCopiar = mnListTarefas_->addAction(QStringLiteral("Copiar..."), this,
                                               [this] { p_CopiaOuRenomeia(false); });
    auto* miRenomear = mnListTarefas_->addAction(QStringLiteral("Renomear..."), this,
                                                 [this] { p_CopiaOuRenomeia(true); });
    auto* miApagar = mnListTarefas_->addAction(QStringLiteral("Apagar..."), this,
                                               &TfrListaDeTarefasCfg::p_ApagaTarefas);
    (void)miNova;
    lvTarefas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvTarefas_, &QWidget::customContextMenuRequested, this,
            [this, miEditar, miCopiar, miRenomear, miApagar](const QPoint& at) {
                if (selected_row() < 0 && model_->rowCount() > 0) {
                    lvTarefas_->current_view()->setFocus();
                }
                const bool any = selected_row() >= 0;
                for (QAction* a : {miEditar, miCopiar, miRenomear, miApagar}) {
                    a->setEnabled(any);
                }
                mnListTarefas_->popup(lvTarefas_->mapToGlobal(at));
            });

    connect(btNovo, &QToolButton::clicked, this, &TfrListaDeTarefasCfg::p_NovaTarefa);
    connect(btEditar_, &QToolButton::clicked, this, &TfrListaDeTarefasCfg::p_EditaTarefa);
    connect(btCopia_, &QToolButton::clicked, this, [this] { p_CopiaOuRenomeia(false); });
    connect(btRename_, &QToolButton::clicked, this, [this] { p_CopiaOuRenomeia(true); });
    connect(btRemove_, &QToolButton::clicked, this, &TfrListaDeTarefasCfg::p_ApagaTarefas);
    connect(btPrint, &QToolButton::clicked, this, &TfrListaDeTarefasCfg::p_Imprime);
    connect(lvTarefas_, &TaskListView::rowActivated, this, [this] { p_EditaTarefa(); });
    connect(lvTarefas_, &TaskListView::headerClicked, this, &TfrListaDeTarefasCfg::sort_by_column);
    connect(lvTarefas_->selection(), &QItemSelectionModel::selectionChanged, this,
            &TfrListaDeTarefasCfg::update_enabling);
    connect(model_, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (!filling_ && item->column() == 0) {
            caption_edited(item->row(), item->data(Qt::UserRole).toString(), item->text());
        }
    });

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(gbTarefas);
    main->addWidget(lvTarefas_, 1);
    main->addWidget(stLinhaStatus_);
    update_enabling();

    open_task_form_ = [this](QWidget* owner, const QString& task) -> int {
        TfrConfigEspec form(config_, task, owner);
        return form.exec();
    };
}

// Rebuilds the list from nothing, so selection and sort order are not kept. Names come as one text
// parted by semicolons, and empty parts are skipped: "A;;B" gives two rows.
void TfrListaDeTarefasCfg::p_PreencheListaDeTarefas() {
    filling_ = true;
    model_->removeRows(0, model_->rowCount());
    const QStringList names = QString::fromStdString(config_.f_LerNomesTarefas())
                                  .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One snapshot serves all the rows, which spares a read of the activity file per task and
    // gives them the same state.
    const IniDocument activity = ini_snapshot(config_.data_folder() + "VerCapFtp.ini");
    QStringList unreadable;
    for (const QString& name : names) {
        const std::string file = config_.task_file(name.toStdString());
        if (!task_file_readable(file)) {
            unreadable << QString::fromStdString(file);
            continue;
        }
        add_row(name, activity);
    }
    filling_ = false;
    // A stored mode outside 0 to 3, such as -1 or 7, becomes 3 (details). set_view_mode writes it
    // through the reference, so the general record is corrected too.
    set_view_mode(view_mode_ >= 0 && view_mode_ <= 3 ? view_mode_ : 3);
    update_status();
    // The messages wait until the list is complete, since each one is modal and would otherwise
    // stop the fill halfway with filling_ set.
    for (const QString& file : unreadable) {
        p_Atencao(this, QStringLiteral("Arquivo de tarefa ilegível, ignorado: \"") + file +
                            QLatin1Char('"'));
    }
}

int TfrListaDeTarefasCfg::add_row(const QString& name, const IniDocument& activity) {
    // The former value is put back at the end instead of false: within a full fill the flag has to
    // stay set for the rows that follow.
    const bool was_filling = std::exchange(filling_, true);
    const TaskRowTexts texts = build_task_row(config_, name.toStdString(), activity);
    QList<QStandardItem*> items;
    for (const std::string& text : texts) {
        auto* item = new QStandardItem(QString::fromStdString(text));
        item->setEditable(false);
        items << item;
    }
    // Just the first column can be edited in place. Its UserRole data is the task's identity; the
    // text may differ from it while a typed rename is being decided.
    items[0]->setEditable(true);
    items[0]->setData(name, Qt::UserRole);
    items[0]->setIcon(row_icon_);
    model_->appendRow(items);
    filling_ = was_filling;
    return model_->rowCount() - 1;
}

// For one task added after the fill: takes a fresh activity snapshot and updates the count. The
// row goes to the end, whatever order the list was sorted in.
int TfrListaDeTarefasCfg::add_row(const QString& name) {
    const int row = add_row(name, ini_snapshot(config_.data_folder() + "VerCapFtp.ini"));
    update_status();
    return row;
}

void TfrListaDeTarefasCfg::update_status() {
    stLinhaStatus_->setText(QString::number(model_->rowCount()) + QStringLiteral(" Tarefas."));
}

void TfrListaDeTarefasCfg::update_enabling() {
    const bool any = selected_row() >= 0;
    for (QToolButton* b : {btEditar_, btCopia_, btRename_, btRemove_}) {
        b->setEnabled(any);
    }
}

// Picks the one row that edit, copy and rename work on when several are selected. The current row
// wins if it is itself selected: with rows 2 and 5 selected and 5 current, the answer is 5. If the
// current row is not selected, the first entry of the selection is taken; -1 means nothing is
// selected.
int TfrListaDeTarefasCfg::selected_row() const {
    const QModelIndexList rows = lvTarefas_->selection()->selectedRows(0);
    if (rows.isEmpty()) {
        return -1;
    }
    const QModelIndex current = lvTarefas_->selection()->currentIndex();
    if (current.isValid() && lvTarefas_->selection()->isRowSelected(current.row())) {
        return current.row();
    }
    return rows.front().row();
}

// row must exist, since the item is used without a null check. The name comes from the UserRole
// data, not the text, so it still names the file on disk during an in-place edit.
QString TfrListaDeTarefasCfg::row_name(int row) const {
    return model_->item(row, 0)->data(Qt::UserRole).toString();
}

// Expects 0 to 3; another number would leave all four buttons released. The value is written to
// the caller's variable, which is how the choice reaches the general record.
void TfrListaDeTarefasCfg::set_view_mode(int mode) {
    view_mode_ = mode;
    lvTarefas_->set_view_style(mode);
    for (int m = 0; m < 4; ++m) {
        view_buttons_[m]->setChecked(m == mode);
        // Auto-raise is off for the active button, so it keeps its frame without the mouse over
        // it.
        view_buttons_[m]->setAutoRaise(m != mode);
    }
}

void TfrListaDeTarefasCfg::p_NovaTarefa() {
    QString answer;
    for (;;) {
        QInputDialog dialog(this);
        dialog.setObjectName(QStringLiteral("dlgNovaTarefa"));
        dialog.setWindowTitle(QStringLiteral("Nova tarefa a ser tratada"));
        dialog.setLabelText(QStringLiteral("Nome da tarefa (sem espaços):"));
        dialog.setTextValue(answer);
        // Wide enough for its title beside the window manager's buttons (the dialog's width is
        // its edit's).
        if (auto* edit = dialog.findChild<QLineEdit*>()) {
            edit->setMinimumWidth(dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) +
                                  kTitleBarButtons);
        }
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Cancelar"));
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        answer = new_task_answer(dialog.textValue());
        if (acceptable_new_task_name(answer)) {
            break;
        }
    }
    // A task of that name in another letter case is the same task: the form edits it.
    if (const auto existing = existing_task(config_, answer)) {
        answer = *existing;
    }
    if (open_task_form_(this, answer) != mrOk) {
        return;
    }
    if (const int row = find_row(answer); row >= 0) {
        refresh_row(row);
    } else {
        add_row(answer);
    }
}

int TfrListaDeTarefasCfg::find_row(const QString& name) const {
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (row_name(row).compare(name, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return -1;
}

void TfrListaDeTarefasCfg::refresh_row(int row) {
    const TaskRowTexts texts =
        build_task_row(config_, row_name(row).toStdString(),
                       ini_snapshot(config_.data_folder() + "VerCapFtp.ini"));
    filling_ = true;
    for (int c = 1; c < kTaskColumns; ++c) {
        model_->item(row, c)->setText(QString::fromStdString(texts[c]));
    }
    filling_ = false;
}

void TfrListaDeTarefasCfg::p_EditaTarefa() {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    if (open_task_form_(this, row_name(row)) == mrCancel) {
        return;
    }
    // The form may have changed anything shown in the row.
    refresh_row(row);
}

void TfrListaDeTarefasCfg::p_CopiaOuRenomeia(bool rename) {
    const int row = selected_row();
    if (row < 0) {
        return;
    }
    const QString current = row_name(row);
    TfrRenSist dialog(rename ? QStringLiteral("Altera nome tarefa")
                             : QStringLiteral("Copiar configuração para nova tarefa"),
                      current, this);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        const QString target = dialog.new_name();
        if (!safe_task_file_name(target)) {
            p_Atencao(this, QStringLiteral("Novo nome inválido!"));
            continue;
        }
        if (existing_task(config_, target)) {
            p_Atencao(this, kExists);
            continue;
        }
        if (rename) {
            if (!move_task(config_, current, target)) {
                p_Atencao(this, kRenameError);
                continue;
            }
            filling_ = true;
            model_->item(row, 0)->setText(target);
            model_->item(row, 0)->setData(target, Qt::UserRole);
            filling_ = false;
            update_status();
            return;
        }
        const int error = copy_task(config_, current, target);
        if (error != 0) {
            p_Atencao(this, QString::number(error) + QStringLiteral("Erro copiando tarefa!"));
            return;
        }
        add_row(target);
        return;
    }
}

void TfrListaDeTarefasCfg::caption_edited(int row, const QString& old_name, const QString& typed) {
    // Keys are written as the new-task command writes them.
    const QString new_name = new_task_answer(typed);
    const auto restore = [&] {
        filling_ = true;
        model_->item(row, 0)->setText(old_name);
        filling_ = false;
    };
    if (new_name == old_name) {
        restore();
        return;
    }
    if (!f_Confirma(this, QStringLiteral("Tarefa será renomeada definitivamente. Concorda?"),
                    QStringLiteral("Atenção"))) {
        restore();
        return;
    }
    // The typed text becomes a file name: one that would leave the task folder is refused.
    if (!safe_task_file_name(new_name)) {
        p_Atencao(this, QStringLiteral("Novo nome inválido!"));
        restore();
        return;
    }
    if (existing_task(config_, new_name)) {
        p_Atencao(this, kExists);
        restore();
        return;
    }
    if (!move_task(config_, old_name, new_name)) {
        p_Atencao(this, kRenameError);
        restore();
        return;
    }
    filling_ = true;
    model_->item(row, 0)->setText(new_name);
    filling_ = false;
    model_->item(row, 0)->setData(new_name, Qt::UserRole);
}

// Names come in list order from top to bottom, not in the order they were selected.
QStringList TfrListaDeTarefasCfg::selected_names() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (lvTarefas_->selection()->isRowSelected(row)) {
            names << row_name(row);
        }
    }
    return names;
}

void TfrListaDeTarefasCfg::p_ApagaTarefas() {
    const QStringList names = selected_names();
    if (names.isEmpty()) {
        return;
    }
    const QString question =
        names.size() == 1
            ? QStringLiteral("Deseja realmente apagar a tarefa \"") + names.front() +
                  QStringLiteral("\"?")
            : QStringLiteral("Deseja realmente apagar TODAS as tarefas selecionadas?");
    if (!f_Confirma(this, question, QStringLiteral("Por favor, confirme"))) {
        return;
    }
    for (int row = 0; row < model_->rowCount();) {
        if (!lvTarefas_->selection()->isRowSelected(row)) {
            ++row;
            continue;
        }
        const QString name = row_name(row);
        const std::string error = delete_task(config_, name);
        if (!error.empty()) {
            // The row stays with its file, and the other selected tasks are still deleted.
            p_Atencao(this, QStringLiteral("Erro apagando tarefa \"") + name +
                                QStringLiteral("\": ") + QString::fromStdString(error));
            ++row;
            continue;
        }
        model_->removeRow(row);
    }
    update_status();
}

// A click on the column sorted last reverses it, and the one after that starts over. Column 3
// clicked three times sorts ascending (v_UltimaColuna 3), descending (-1), then ascending again.
void TfrListaDeTarefasCfg::sort_by_column(int column) {
    const bool descending = column == v_UltimaColuna;
    std::vector<QList<QStandardItem*>> rows;
    rows.reserve(static_cast<std::size_t>(model_->rowCount()));
    while (model_->rowCount() > 0) {
        // takeRow hands the items over without deleting them, so text, icon and UserRole data
        // survive; until appendRow gives them back, the model does not own them.
        rows.push_back(model_->takeRow(0));
    }
    // Equal cells keep their previous order, so sorting by user and then by server leaves users in
    // order within each server. Descending tests the opposite sign instead of reversing the
    // result, which keeps that true in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const int order = compare_task_cells(a[column]->text().toStdString(),
                                             b[column]->text().toStdString(), column);
        return descending ? order > 0 : order < 0;
    });
    for (auto& row : rows) {
        model_->appendRow(row);
    }
    v_UltimaColuna = descending ? -1 : column;
}

void TfrListaDeTarefasCfg::p_Imprime() {
    QPrinter printer;
    // With no printer installed the dialog still offers a PDF file.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    // The preset range is wide enough to mean the whole list; print_task_list stops at the real
    // last page anyway.
    printer.setFromTo(1, 9999);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setMinMax(1, 9999);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    p_ImprimeLista(printer);
}

void TfrListaDeTarefasCfg::p_ImprimeLista(QPrinter& printer) {
    // Choosing PDF output without a file name leaves nothing to write to, so it gets the same
    // message as an invalid printer.
    if (!printer.isValid() ||
        (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())) {
        p_Atencao(this, QStringLiteral("Esta operação não é possível: não há impressora instalada "
                                       "em seu sistema."));
        return;
    }
    if (model_->rowCount() == 0) {
        return;
    }
    TaskListPrintout printout;
    printout.title = QStringLiteral("Quorvanel Agente Tratador - Lista de Tarefas");
    for (int c = 0; c < kTaskColumns; ++c) {
        printout.captions << model_->headerData(c, Qt::Horizontal).toString();
        // The widths are those the details header has now, including any change the operator made,
        // not the initial constants.
        printout.widths.push_back(lvTarefas_->details()->header()->sectionSize(c));
    }
    for (int row = 0; row < model_->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < kTaskColumns; ++c) {
            cells << model_->item(row, c)->text();
        }
        printout.rows.push_back(cells);
    }
    // The widths above are in screen pixels; the printing code needs this resolution to convert
    // them.
    printout.screen_dpi = logicalDpiX();
    // The copies go one after the other into one job: a PDF file cannot hold several jobs.
    const int copies = std::max(1, printer.copyCount());
    // The printer's own count drops to 1 because print_task_list repeats the pages. With 3 left in
    // place, a printer that honours it could turn out 9 copies.
    printer.setCopyCount(1);
    printer.setDocName(printout.title);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    print_task_list(printer, printout, copies);
    QApplication::restoreOverrideCursor();
}

} // namespace qorvex::ui
