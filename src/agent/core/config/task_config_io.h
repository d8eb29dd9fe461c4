#pragma once

// Loading and saving a task record from and to the values of its task file, with the move from
// the old after-operation and additional-processing keys to the new ones.

#include "agent/core/config/config_ini.h"
#include "agent/core/config/key_table.h"
#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// Loads every key into rec; ctx.tarefa is the task key. Keeps the fields without a key. The FTP
// connection is read from the file only when the task has its own (v_QualConfigFtp not 0),
// otherwise it is general_ftp. v_Migrado receives the file's layout flag.
void load_task_config(const LoadContext& ctx, const IniValues& in, const T_CfgFtp& general_ftp,
                      t_CfgTarefaEspecifica& rec, bool& v_Migrado);

// Only what a list of tasks shows: the key, the two dates, the description, the three session
// switches and the two FTP ones, and the FTP server and user (from the file or general_ftp as
// above). The same rows as load_task_config, so each field ends as that load leaves it.
void load_task_summary(const LoadContext& ctx, const IniValues& in, const T_CfgFtp& general_ftp,
                       t_CfgTarefaEspecifica& rec);

// Writes every key in the new layout, marking the file as migrated first when it is not, then
// "DataCriacao" (the record's, or creation when the record has none) and "DataAlteracao"
// (modification).
void save_task_config(const LoadContext& ctx, const t_CfgTarefaEspecifica& rec, ConfigWriter& out,
                      TDateTime creation, TDateTime modification);

// Renames the keys that are named after the task itself (the FTP upload switch), so a task copied
// or renamed to another key keeps its settings. Keys already under the new name are replaced.
void move_task_named_keys(IniDocument& doc, const std::string& from, const std::string& to);

// The three after-operation records of a task: old layout (read only) and new layout.
void p_CarregaCfgMovAposOpOld(const LoadContext& ctx, const IniValues& in,
                              t_CfgTarefaEspecifica& rec);
void p_GravaCfgMovAposOpCompleto(const LoadContext& ctx, ConfigWriter& out,
                                 const t_CfgTarefaEspecifica& rec);

} // namespace qorvex::agent
