/*
 * Moves an FTP connection between its record and a configuration file, using key tables shared by
 * load and save. The connection is handled in three parts, the head keys, the two after-operation
 * records and the tail keys. Only the middle part has two layouts: a load reads the old or the new
 * one as its caller says, while a save writes the new one.
 */
#include "agent/core/config/ftp_config_io.h"

#include "agent/core/config/task_config_keys.h"
#include "agent/core/config/value_forms.h"

namespace qorvex::agent {

namespace {

constexpr const char* kUploadFtp = "UploadFTP";
constexpr const char* kDownloadFtp = "DownloadFTP";

} // namespace

void p_CarregaCfgMovAposOp(const LoadContext& ctx, const IniValues& in, t_CfgMovAposOp& rec,
                           const std::string& v_PrefixoChave) {
    // The prefix selects the key names, so one table serves both uploads and downloads. The save
    // below builds its names the same way, and the two must stay in step.
    load_rows(after_op_keys(), ctx, in, rec, after_op_new(v_PrefixoChave));
}

void p_GravaCfgMovAposOp(const LoadContext& ctx, ConfigWriter& out, const t_CfgMovAposOp& rec,
                         const std::string& v_PrefixoChave) {
    save_rows(after_op_keys(), ctx, rec, out, after_op_new(v_PrefixoChave));
}

void load_ftp_after_op_old(const LoadContext& ctx, const IniValues& in, T_CfgFtp& cfg) {
    // Fields the old layout has no key for take the new layout's defaults, so the first save
    // stores what this load gives.
    t_CfgMovAposOp down{auNada, "_", "", 999};
    // A missing or empty key counts as "1" and deletes the file after download. "2" adds a prefix,
    // and another number such as "0" leaves the file alone.
    switch (int_or(in.f_LerArqIniDef("FTPMainframe", "AposDownload", "1"), 1)) {
    case 1:
        down.v_Acao = auExclui;
        break;
    case 2:
        down.v_Acao = auInserePrefixo;
        down.v_StrAlt = in.f_LerArqIniDef("FTPMainframe", "PrefixoFtpRen", "_");
        break;
    default:
        down.v_Acao = auNada;
        break;
    }
    // Replaces the whole record, so nothing the caller had in it survives.
    cfg.v_CfgMovAposOpDownloadFtp = down;

    t_CfgMovAposOp up{auNada, "_", "", 999};
    // The numbering differs from the download key: here 0, also the default, moves the file, 1
    // deletes it and 2 adds a prefix.
    switch (int_or(in.f_LerArqIniDef("OperacoesFtp", "AcaoAposEnviarFtp", "0"), 0)) {
    case 0:
        up.v_Acao = auMove;
        // With no folder stored, the move goes to "EnviadosParaFTP" directly after ctx.data, which
        // must therefore end with a slash.
        up.v_Caminho =
            in.f_LerArqIniDef("Diretorios", "EnviadosParaMainframe", ctx.data + "EnviadosParaFTP");
        break;
    case 1:
        up.v_Acao = auExclui;
        break;
    case 2:
        // The old layout kept the prefix in the same key as the folder of a move.
        up.v_Acao = auInserePrefixo;
        up.v_StrAlt = in.f_LerArqIniDef("Diretorios", "EnviadosParaMainframe", "_");
        break;
    default:
        up.v_Acao = auNada;
        break;
    }
    cfg.v_CfgMovAposOpUploadFtp = up;
}

void load_ftp_config(const LoadContext& ctx, const IniValues& in, T_CfgFtp& cfg,
                     bool v_MigradoProcAdic) {
    load_rows(ftp_head_keys(), ctx, in, cfg);
    // The flag must describe this file. If it is false, after-operation keys in the new layout are
    // ignored even when present.
    if (v_MigradoProcAdic) {
        p_CarregaCfgMovAposOp(ctx, in, cfg.v_CfgMovAposOpUploadFtp, kUploadFtp);
        p_CarregaCfgMovAposOp(ctx, in, cfg.v_CfgMovAposOpDownloadFtp, kDownloadFtp);
    } else {
        load_ftp_after_op_old(ctx, in, cfg);
    }
    load_rows(ftp_tail_keys(), ctx, in, cfg);
}

void save_ftp_config(const LoadContext& ctx, const T_CfgFtp& cfg, ConfigWriter& out) {
    save_rows(ftp_head_keys(), ctx, cfg, out);
    // Written in the new layout whatever the load used, so the file must also be marked as
    // migrated; otherwise the next load would go back to the old keys.
    p_GravaCfgMovAposOp(ctx, out, cfg.v_CfgMovAposOpUploadFtp, kUploadFtp);
    p_GravaCfgMovAposOp(ctx, out, cfg.v_CfgMovAposOpDownloadFtp, kDownloadFtp);
    save_rows(ftp_tail_keys(), ctx, cfg, out);
}

void p_CarregaConfigFtp(const LoadContext& ctx, T_CfgFtp& cfg, const std::string& file,
                        bool v_MigradoProcAdic) {
    const IniValues in(file);
    load_ftp_config(ctx, in, cfg, v_MigradoProcAdic);
}

bool p_RegravaConfigFtp(const LoadContext& ctx, const T_CfgFtp& cfg, const std::string& file) {
    // Owner-only access, because the connection's password may be in this file.
    return update_config_file(file, IniAccess::owner_only,
                              [&](ConfigWriter& out) { save_ftp_config(ctx, cfg, out); });
}

} // namespace qorvex::agent
