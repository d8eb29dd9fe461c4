#pragma once

// The keys of a task file and of an FTP connection, in load order. Sub-records (after-operation,
// additional processing, schedules) have one small table each, applied under a key prefix.

#include <array>

#include "agent/core/config/key_table.h"
#include "agent/core/config/task_types.h"

namespace qorvex::agent {

inline constexpr const char* kSecaoProcAdic = "ProcedimentosAdicionais";

// Task rows: head (through "Downloads"), after the after-operation records ("RefComandos"), after
// the additional processing (filters through "FiltrosConsulta"), and after the schedules.
const KeyTable<t_CfgTarefaEspecifica>& task_head_keys();
const KeyTable<t_CfgTarefaEspecifica>& task_commands_keys();
const KeyTable<t_CfgTarefaEspecifica>& task_filter_keys();
const KeyTable<t_CfgTarefaEspecifica>& task_tail_keys();

// FTP rows before and after the FTP after-operation records.
const KeyTable<T_CfgFtp>& ftp_head_keys();
const KeyTable<T_CfgFtp>& ftp_tail_keys();

// After-operation record: new layout under prefix + "." in "ProcedimentosAdicionais"; the old
// layout under an empty prefix, its section and the suffix "ErroValidacao" or none.
const KeyTable<t_CfgMovAposOp>& after_op_keys();
KeyNaming after_op_new(const std::string& prefix);

// Additional processing: new layout, keys prefix + ".Tx"/".Rx" + ".Antes"/".Depois" +
// ".PorArquivo"/".PorGrupo" + ".Executar"/".Nome"/".TipoExec"; old layout (network only, read
// only) "Exec"/"NomeExec"/"TipoExec" + "Antes"/"AntesTodos"/"Depois"/"DepoisTodos" + "Tx"/"Rx".
const KeyTable<t_CfgProcAdic>& proc_adic_new_keys();
const KeyTable<t_CfgProcAdic>& proc_adic_old_keys();

// Schedule rows: prefix + "@" (suffix) ... ; only the first two carry the suffix.
const KeyTable<t_Periodicidade>& schedule_keys();

// The five schedules of a task: section, key prefix, suffix and the record.
struct ScheduleSlot {
    const char* section;
    const char* prefix;
    const char* suffix;
    t_Periodicidade t_CfgTarefaEspecifica::*field;
};
const std::array<ScheduleSlot, 5>& task_schedules();

} // namespace qorvex::agent
