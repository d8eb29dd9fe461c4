/*
 * Builds a task folder under a temporary directory, puts a task list frame on top of it and drives
 * that frame through its model, its selection and its buttons. Tests write their task files first,
 * call fill() to turn them into rows, and only then select rows or press buttons, because the
 * selection and name helpers see just the rows already in the model.
 */
#include "task_list_fixture.h"

#include <QItemSelectionModel>
#include <QToolButton>

#include "shared/datetime_text.h"
#include "shared/ini.h"
#include "ui/config/task_list_view.h"

namespace qorvex::test {

// Members are built in declaration order, so dir_ exists before config_ takes its path, and
// view_mode_ already holds 3 when frame_ receives it.
TaskListTest::TaskListTest() : config_(dir_.file("data") + "/"), frame_(config_, view_mode_) {
    config_.p_CarregaConfiguracaoGenerica();
}

void TaskListTest::write_task(const std::string& name, const std::string& description,
                              const std::string& created) {
    agent::t_CfgTarefaEspecifica task;
    task.v_DescricaoTarefa = description;
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica(name, task));
    if (!created.empty()) {
        const auto when = parse_date_time(created);
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(when.has_value()) << created;
        f_GravaIni(task_file(name), "Tarefa", "DataCriacao", day_number_text(*when));
    }
}

void TaskListTest::select(const QStringList& wanted) {
    QItemSelectionModel* selection = frame_.list()->selection();
    selection->clearSelection();
    for (int row = 0; row < frame_.model()->rowCount(); ++row) {
        if (wanted.contains(frame_.model()->item(row, 0)->text())) {
            selection->select(frame_.model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current index without touching the selection, so with several
            // matches the lowest matching row ends up current.
            selection->setCurrentIndex(frame_.model()->index(row, 0),
                                       QItemSelectionModel::NoUpdate);
        }
    }
}

QStringList TaskListTest::names() const {
    QStringList out;
    for (int row = 0; row < frame_.model()->rowCount(); ++row) {
        out << frame_.model()->item(row, 0)->text();
    }
    return out;
}

void TaskListTest::press(const char* button) {
    auto* b = frame_.findChild<QToolButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    // click() does nothing on a disabled button, so without this check the test would go on as if
    // the button had acted.
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

} // namespace qorvex::test
