#pragma once

// The task list's rows: the nine cell texts of a task, and the column sort of the list. Kept apart
// from the widgets so the rules are checked and measured on their own.

#include <array>
#include <string>

#include "agent/core/config/agent_config.h"
#include "shared/ini_document.h"

namespace qorvex::ui {

inline constexpr int kTaskColumns = 9;
using TaskRowTexts = std::array<std::string, kTaskColumns>;

// The task's cells in column order. ftp_activity is the agent's "VerCapFtp.ini", read once for
// the whole list.
TaskRowTexts build_task_row(const agent::AgentConfig& config, const std::string& name,
                            const IniDocument& ftp_activity);

enum class SortKind { text, integer, date };
SortKind sort_kind(int column);

// The key a date column sorts by: year, month, day and time, so plain text order is time order.
// Empty cells sort first, "(Antes de ...)" cells next, then real dates.
std::string date_sort_key(const std::string& text);

// -1, 0 or 1 for two cells of the column, by its sort kind.
int compare_task_cells(const std::string& a, const std::string& b, int column);

} // namespace qorvex::ui
