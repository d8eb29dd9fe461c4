#pragma once

// Loading and saving an FTP connection: the task's own, or the default one of the general file.

#include "agent/core/config/config_ini.h"
#include "agent/core/config/key_table.h"
#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// From values already read. v_MigradoProcAdic chooses the new after-operation keys
// ("UploadFTP"/"DownloadFTP" in "ProcedimentosAdicionais") or the old ones.
void load_ftp_config(const LoadContext& ctx, const IniValues& in, T_CfgFtp& cfg,
                     bool v_MigradoProcAdic);
// Every key with history, the after-operation records in the new layout without history.
void save_ftp_config(const LoadContext& ctx, const T_CfgFtp& cfg, ConfigWriter& out);

// The old after-operation layout of an FTP connection.
void load_ftp_after_op_old(const LoadContext& ctx, const IniValues& in, T_CfgFtp& cfg);

// The same over a whole file.
void p_CarregaConfigFtp(const LoadContext& ctx, T_CfgFtp& cfg, const std::string& file,
                        bool v_MigradoProcAdic);
bool p_RegravaConfigFtp(const LoadContext& ctx, const T_CfgFtp& cfg, const std::string& file);

// After-operation records in the new layout (section "ProcedimentosAdicionais").
void p_CarregaCfgMovAposOp(const LoadContext& ctx, const IniValues& in, t_CfgMovAposOp& rec,
                           const std::string& v_PrefixoChave);
void p_GravaCfgMovAposOp(const LoadContext& ctx, ConfigWriter& out, const t_CfgMovAposOp& rec,
                         const std::string& v_PrefixoChave);

} // namespace qorvex::agent
