#pragma once

// TfrListaDeTarefasCfg: the tasks of the task folder, with the commands to create, edit, copy,
// rename, delete and print them. Every command reads the rows and the task files when it runs;
// nothing of a task is cached.

#include <QIcon>
#include <QWidget>
#include <functional>

#include "agent/core/config/agent_config.h"
#include "shared/ini_document.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPrinter;
class QStandardItemModel;
class QToolButton;

namespace qorvex::ui {

class TaskListView;

class TfrListaDeTarefasCfg : public QWidget {
    Q_OBJECT
public:
    // view_mode is the general record's v_ModoExibicaoTarefasCfg: the list shows it and the view
    // buttons change it, and the general form saves it with the rest.
    TfrListaDeTarefasCfg(agent::AgentConfig& config, int& view_mode, QWidget* parent = nullptr);

    // Opens the task form for a task name and returns its modal result.
    using TaskFormOpener = std::function<int(QWidget* parent, const QString& task)>;
    void set_task_form_opener(TaskFormOpener opener) { open_task_form_ = std::move(opener); }

    void p_PreencheListaDeTarefas();

    void p_NovaTarefa();
    void p_EditaTarefa();
    void p_CopiaOuRenomeia(bool rename);
    void p_ApagaTarefas();
    void p_Imprime();
    // Prints the list on a printer already set up (the print command's second half).
    void p_ImprimeLista(QPrinter& printer);
    void set_view_mode(int mode);

    int v_UltimaColuna = -1;
    void sort_by_column(int column);

    // The tool bar, for the buttons the hosting form adds.
    QHBoxLayout* tool_bar() const { return tool_bar_; }
    QStandardItemModel* model() const { return model_; }
    TaskListView* list() const { return lvTarefas_; }

private:
    int add_row(const QString& name, const IniDocument& activity);
    int add_row(const QString& name);
    QString row_name(int row) const;
    void update_status();
    void update_enabling();
    QStringList selected_names() const;
    int selected_row() const;
    void caption_edited(int row, const QString& old_name, const QString& typed);
    // The row of a task name without regard to letter case, or -1.
    int find_row(const QString& name) const;
    void refresh_row(int row);

    agent::AgentConfig& config_;
    int& view_mode_;
    TaskFormOpener open_task_form_;
    QStandardItemModel* model_;
    QIcon row_icon_;
    TaskListView* lvTarefas_;
    QHBoxLayout* tool_bar_;
    QLabel* stLinhaStatus_;
    QMenu* mnListTarefas_;
    QToolButton* btEditar_;
    QToolButton* btCopia_;
    QToolButton* btRename_;
    QToolButton* btRemove_;
    QToolButton* view_buttons_[4] = {};
    bool filling_ = false;
};

} // namespace qorvex::ui
