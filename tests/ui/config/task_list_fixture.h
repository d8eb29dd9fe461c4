#pragma once

// A task list on a temporary data folder, with helpers to write tasks and select rows.

#include <QStandardItemModel>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "support/temp_dir.h"
#include "ui/config/task_list_frame.h"

namespace qorvex::test {

class TaskListTest : public ::testing::Test {
protected:
    TaskListTest();

    std::string data() const { return dir_.file("data") + "/"; }
    std::string task_file(const std::string& name) const { return config_.task_file(name); }
    // Writes a task with a description; `created` as "dd/mm/yyyy hh:nn:ss" when given.
    void write_task(const std::string& name, const std::string& description = {},
                    const std::string& created = {});
    void fill() { frame_.p_PreencheListaDeTarefas(); }
    // Selects exactly the rows whose task names are given.
    void select(const QStringList& names);
    QStringList names() const;
    QString cell(int row, int column) const { return frame_.model()->item(row, column)->text(); }
    void press(const char* button);

    TempDir dir_;
    agent::AgentConfig config_;
    int view_mode_ = 3;
    ui::TfrListaDeTarefasCfg frame_;
};

} // namespace qorvex::test
