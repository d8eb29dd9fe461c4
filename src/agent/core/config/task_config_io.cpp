#include "agent/core/config/task_config_io.h"

#include <functional>

#include "agent/core/config/ftp_config_io.h"
#include "agent/core/config/general_config_keys.h"
#include "agent/core/config/task_config_keys.h"
#include "agent/core/config/value_forms.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {

namespace {

constexpr const char* kTarefa = "Tarefa";

// The eight programs of a sending/receiving pair with the names of both layouts.
void for_each_proc_adic(
    t_CfgProcAdicTxRx& rec,
    const std::function<void(t_CfgProcAdic&, const std::string& new_name, const char* old_section,
                             const std::string& old_suffix)>& visit) {
    struct Side {
        t_CfgProcAdicAntesEDepois* record;
        const char* name;
        const char* old_section;
    };
    for (const Side& side :
         {Side{&rec.v_Tx, "Tx", "Uploads"}, Side{&rec.v_Rx, "Rx", "Downloads"}}) {
        struct When {
            t_CfgProcAdicGrupoArquivo* record;
            const char* name;
            const char* old_name;
        };
        for (const When& when : {When{&side.record->v_Antes, "Antes", "Antes"},
                                 When{&side.record->v_Depois, "Depois", "Depois"}}) {
            const std::string base = std::string(".") + side.name + "." + when.name;
            visit(when.record->v_PorCadaArquivo, base + ".PorArquivo", side.old_section,
                  std::string(when.old_name) + side.name);
            visit(when.record->v_PorGrupo, base + ".PorGrupo", side.old_section,
                  std::string(when.old_name) + "Todos" + side.name);
        }
    }
}

void load_proc_adic_new(const LoadContext& ctx, const IniValues& in, t_CfgProcAdicTxRx& rec,
                        const std::string& prefix) {
    for_each_proc_adic(
        rec, [&](t_CfgProcAdic& one, const std::string& name, const char*, const std::string&) {
            load_rows(proc_adic_new_keys(), ctx, in, one, KeyNaming{prefix + name, "", ""});
        });
}

void load_proc_adic_old(const LoadContext& ctx, const IniValues& in, t_CfgProcAdicTxRx& rec) {
    for_each_proc_adic(rec, [&](t_CfgProcAdic& one, const std::string&, const char* section,
                                const std::string& suffix) {
        load_rows(proc_adic_old_keys(), ctx, in, one, KeyNaming{"", suffix, section});
    });
}

void save_proc_adic(const LoadContext& ctx, ConfigWriter& out, const t_CfgProcAdicTxRx& rec,
                    const std::string& prefix) {
    // The visitor hands out non-const references, so a const record is walked through a copy.
    t_CfgProcAdicTxRx copy = rec;
    for_each_proc_adic(
        copy, [&](t_CfgProcAdic& one, const std::string& name, const char*, const std::string&) {
            save_rows(proc_adic_new_keys(), ctx, one, out, KeyNaming{prefix + name, "", ""});
        });
}

KeyNaming schedule_naming(const ScheduleSlot& slot) {
    return KeyNaming{slot.prefix, slot.suffix, slot.section};
}

// A missing key reads as "0" and text that is not a number also gives 0, which save_task_config
// takes to mean that the task has no creation date yet.
TDateTime read_day_number(const IniValues& in, const char* key) {
    return parse_real(in.f_LerArqIniDef(kTarefa, key, "0")).value_or(0);
}

constexpr const char* kUploadQrv = "UploadQuorvanel";
constexpr const char* kErroValidacao = "UploadSeErroDeValidacao";
constexpr const char* kComando = "Comando";

} // namespace

void p_CarregaCfgMovAposOpOld(const LoadContext& ctx, const IniValues& in,
                              t_CfgTarefaEspecifica& rec) {
    load_rows(after_op_keys(), ctx, in, rec.v_CfgMovAposOpUploadQrv, KeyNaming{"", "", "Uploads"});
    // Shares the section "Uploads" with the record above, so only the suffix keeps their keys
    // apart.
    load_rows(after_op_keys(), ctx, in, rec.v_CfgMovAposOpErroValidacaoAntesUpQrv,
              KeyNaming{"", "ErroValidacao", "Uploads"});
    // Has to follow the load, which fills this field too; whatever was read there, the record ends
    // with 999.
    rec.v_CfgMovAposOpErroValidacaoAntesUpQrv.v_DiasManterArquivos = 999;
    load_rows(after_op_keys(), ctx, in, rec.v_CfgMovAposOpComando, KeyNaming{"", "", "Comandos"});
}

void p_GravaCfgMovAposOpCompleto(const LoadContext& ctx, ConfigWriter& out,
                                 const t_CfgTarefaEspecifica& rec) {
    p_GravaCfgMovAposOp(ctx, out, rec.v_CfgMovAposOpUploadQrv, kUploadQrv);
    p_GravaCfgMovAposOp(ctx, out, rec.v_CfgMovAposOpErroValidacaoAntesUpQrv, kErroValidacao);
    p_GravaCfgMovAposOp(ctx, out, rec.v_CfgMovAposOpComando, kComando);
}

void load_task_config(const LoadContext& ctx, const IniValues& in, const T_CfgFtp& general_ftp,
                      t_CfgTarefaEspecifica& rec, bool& v_Migrado) {
    // Only the exact value "1" selects the new layout; a file without the key counts as old.
    v_Migrado = in.f_LerArqIniDef(kSecaoMigrado, kChaveMigrado, "0") == "1";
    rec.v_TarefaChave = ctx.tarefa;
    rec.v_DataCriacao = read_day_number(in, "DataCriacao");
    rec.v_DataAlteracao = read_day_number(in, "DataAlteracao");
    load_rows(task_head_keys(), ctx, in, rec);
    if (v_Migrado) {
        p_CarregaCfgMovAposOp(ctx, in, rec.v_CfgMovAposOpUploadQrv, kUploadQrv);
        p_CarregaCfgMovAposOp(ctx, in, rec.v_CfgMovAposOpErroValidacaoAntesUpQrv, kErroValidacao);
        p_CarregaCfgMovAposOp(ctx, in, rec.v_CfgMovAposOpComando, kComando);
    } else {
        p_CarregaCfgMovAposOpOld(ctx, in, rec);
    }
    load_rows(task_commands_keys(), ctx, in, rec);
    if (v_Migrado) {
        load_proc_adic_new(ctx, in, rec.v_ProcAdicTxRxQuorvanel, "Quorvanel");
    } else {
        load_proc_adic_old(ctx, in, rec.v_ProcAdicTxRxQuorvanel);
    }
    // The FTP programs are read under the new names whatever the flag says: the old names have no
    // part that tells FTP from Quorvanel.
    load_proc_adic_new(ctx, in, rec.v_ProcAdicTxRxFtp, "FTP");
    load_rows(task_filter_keys(), ctx, in, rec);
    for (const auto& slot : task_schedules()) {
        load_rows(schedule_keys(), ctx, in, rec.*slot.field, schedule_naming(slot));
    }
    load_rows(task_tail_keys(), ctx, in, rec);
    // Tests the field that the tail table has just filled, so this cannot move above that load.
    if (rec.v_QualConfigFtp != 0) {
        load_ftp_config(ctx, in, rec.v_CfgFtp, v_Migrado);
    } else {
        rec.v_CfgFtp = general_ftp;
    }
    // The rows of these two fields are write-only, so no load sets them; clearing them here keeps
    // a reused record from carrying earlier values.
    rec.v_VisualizarStatus = false;
    rec.v_VisualizarProgresso = false;
}

namespace {

// Picks rows by section and key from the full tables, so a key renamed there must be renamed here
// too. The section matters: "Uploads" also has a "Descricao". None of the chosen rows takes its
// default from another field; one that did, like "ModeloJCL", would need its source row picked as
// well.
const KeyTable<t_CfgTarefaEspecifica>& task_summary_keys() {
    static const KeyTable<t_CfgTarefaEspecifica> table = [] {
        KeyTable<t_CfgTarefaEspecifica> rows;
        append_rows_named(rows, task_head_keys(), {{kTarefa, "Descricao"}});
        append_rows_named(rows, task_filter_keys(),
                          {{"TrataArquivosQuorvanel", "ExecutaRx"},
                           {"TrataArquivosQuorvanel", "ExecutaTx"},
                           {"TrataArquivosQuorvanel", "ExecutaComandos"},
                           {"ProcessarNoMainframe", ""}});
        append_rows_named(rows, task_tail_keys(),
                          {{"FTPMainframe", "QualConfigFtp"}, {"FTPMainframe", "ExecDownloadFtp"}});
        return rows;
    }();
    return table;
}

const KeyTable<T_CfgFtp>& ftp_summary_keys() {
    static const KeyTable<T_CfgFtp> table = [] {
        KeyTable<T_CfgFtp> rows;
        append_rows_named(rows, ftp_head_keys(),
                          {{"FTPMainframe", "Servidor"}, {"FTPMainframe", "Usuario"}});
        return rows;
    }();
    return table;
}

} // namespace

void load_task_summary(const LoadContext& ctx, const IniValues& in, const T_CfgFtp& general_ftp,
                       t_CfgTarefaEspecifica& rec) {
    rec.v_TarefaChave = ctx.tarefa;
    rec.v_DataCriacao = read_day_number(in, "DataCriacao");
    rec.v_DataAlteracao = read_day_number(in, "DataAlteracao");
    load_rows(task_summary_keys(), ctx, in, rec);
    if (rec.v_QualConfigFtp != 0) {
        // Fills the server and the user alone; the other connection fields keep what the caller's
        // record held.
        load_rows(ftp_summary_keys(), ctx, in, rec.v_CfgFtp);
    } else {
        rec.v_CfgFtp = general_ftp;
    }
}

void move_task_named_keys(IniDocument& doc, const std::string& from, const std::string& to) {
    for (const auto* table :
         {&task_head_keys(), &task_commands_keys(), &task_filter_keys(), &task_tail_keys()}) {
        for (const auto& row : *table) {
            if (!row.key.empty()) {
                continue;
            }
            const std::optional<std::string> value = doc.get(row.section, from);
            if (!value) {
                continue;
            }
            // Keys compare without letter case: a change of case alone is a rewrite of the name.
            doc.erase_key(row.section, from);
            doc.set(row.section, to, *value);
        }
    }
}

void save_task_config(const LoadContext& ctx, const t_CfgTarefaEspecifica& rec, ConfigWriter& out,
                      TDateTime creation, TDateTime modification) {
    // Without the flag the next load would look for the old names and miss the records written
    // below.
    if (out.values().f_LerArqIni(kSecaoMigrado, kChaveMigrado) != "1") {
        out.p_GravaArquivoIni(kSecaoMigrado, kChaveMigrado, "1");
    }
    save_rows(task_head_keys(), ctx, rec, out);
    p_GravaCfgMovAposOpCompleto(ctx, out, rec);
    save_rows(task_commands_keys(), ctx, rec, out);
    save_proc_adic(ctx, out, rec.v_ProcAdicTxRxQuorvanel, "Quorvanel");
    save_proc_adic(ctx, out, rec.v_ProcAdicTxRxFtp, "FTP");
    save_rows(task_filter_keys(), ctx, rec, out);
    for (const auto& slot : task_schedules()) {
        save_rows(schedule_keys(), ctx, rec.*slot.field, out, schedule_naming(slot));
    }
    save_rows(task_tail_keys(), ctx, rec, out);
    save_ftp_config(ctx, rec.v_CfgFtp, out);
    // A creation date already in the record wins: 45000.5 is written back as it is, while 0 is
    // replaced by the creation argument. The record's own modification date is not used.
    out.p_GravaArquivoIni(kTarefa, "DataCriacao",
                          format_real(rec.v_DataCriacao != 0 ? rec.v_DataCriacao : creation));
    out.p_GravaArquivoIni(kTarefa, "DataAlteracao", format_real(modification));
}

} // namespace qorvex::agent
