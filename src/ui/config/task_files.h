#pragma once

// The task folder's files as the task list changes them: a task's file is found, moved, copied
// and deleted together with everything that carries the task's name (the keys named after it,
// the companion lock file of its writes). Task keys are names without letter case.

#include <QString>
#include <optional>
#include <string>

#include "agent/core/config/agent_config.h"

namespace qorvex::ui {

// The key of the task whose name equals name without regard to letter case, as its file is
// called; none when there is no such task.
std::optional<QString> existing_task(const agent::AgentConfig& config, const QString& name);

// Moves the task's file to the new key (never over an existing file) and renames the keys named
// after it. False when the file could not be moved; the task is then as it was.
bool move_task(const agent::AgentConfig& config, const QString& from, const QString& to);

// Copies the task's file to the new key with the keys named after it renamed. 0, or the errno.
int copy_task(const agent::AgentConfig& config, const QString& from, const QString& to);

// Deletes the task's file and its lock file. Empty, or the system's text of the failure.
std::string delete_task(const agent::AgentConfig& config, const QString& name);

} // namespace qorvex::ui
