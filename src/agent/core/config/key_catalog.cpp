/*
 * Flattens the key tables that the loads walk into one list of plain rows for a general or a task
 * file. catalog_keys picks the builder for the file kind, and the builder fills a single vector
 * from top to bottom, so the order of the calls is the order of the rows. Tables go through
 * append, which resolves the stored section and key from a KeyNaming; keys that stand in no table
 * go through plain. Both ask key_description for the text. Separately, is_window_cell_key
 * recognises the concrete members of the one key family that is listed as a pattern.
 */
#include "agent/core/config/key_catalog.h"

#include <utility>

#include "agent/core/config/general_config_keys.h"
#include "agent/core/config/key_descriptions.h"
#include "agent/core/config/task_config_keys.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {

namespace {

// One table can serve several records: after_op_keys is appended again and again with other
// namings, and only the naming tells the resulting rows apart. With the default naming a row keeps
// its own section. Leaving both layout flags false states that the key is read whether or not the
// file is marked as migrated.
template <typename Rec>
void append(std::vector<CatalogKey>& out, const KeyTable<Rec>& table, const std::string& tarefa,
            const KeyNaming& naming = {}, bool old_layout = false, bool new_layout = false) {
    for (const auto& row : table) {
        CatalogKey entry;
        // A section in the naming wins over the one in the table, which is how the same old
        // program rows land in "Uploads" for Tx and in "Downloads" for Rx.
        entry.section = naming.section.empty() ? row.section : naming.section;
        entry.key = row_key(row.key, naming, tarefa);
        entry.rule = row.rule;
        // A computed default has no fixed text to show, so def stays empty and the computed flag
        // tells it from a literal default that is itself empty.
        entry.def = row.def.compute != nullptr ? "" : row.def.literal;
        entry.computed = row.def.compute != nullptr;
        entry.old_layout = old_layout;
        entry.new_layout = new_layout;
        // The lookup takes the section and key as the table spells them, not entry.section and
        // entry.key. The descriptions list "Exec@" under "Uploads" alone, so asking with the final
        // names of a "Downloads" row would find nothing.
        entry.description = key_description(row.section, row.key);
        if (const auto* e = std::get_if<EnumRef<Rec>>(&row.field)) {
            entry.enum_count = e->count;
        }
        // The field is a variant and holds one alternative, so at most one of enum_count, int32
        // and boolean gets set. An enumeration is therefore not flagged int32, and a field of
        // another type leaves all three at their defaults; its rule alone then says how it is
        // read.
        entry.int32 = std::holds_alternative<int& (*)(Rec&)>(row.field);
        entry.boolean = std::holds_alternative<bool& (*)(Rec&)>(row.field);
        out.push_back(std::move(entry));
    }
}

// For keys without a table row. There is no field to inspect, so enum_count, int32, boolean,
// computed and new_layout keep their defaults even where the rule is an integer one. A caller that
// needs pattern, or a text key_description does not have, sets it on the returned row.
CatalogKey plain(const char* section, const char* key, ReadRule rule, const char* def,
                 bool old_layout) {
    CatalogKey entry;
    entry.section = section;
    entry.key = key;
    entry.rule = rule;
    entry.def = def;
    entry.old_layout = old_layout;
    entry.description = key_description(section, key);
    return entry;
}

// Neither layout flag is set on the mark: it is what decides which layout's rows count, so it has
// to be known in a file of either state. Both catalogs put it first.
void append_migration_mark(std::vector<CatalogKey>& out) {
    CatalogKey mark = plain(kSecaoMigrado, kChaveMigrado, ReadRule::MigratedFlag, "0", false);
    out.push_back(std::move(mark));
}

// The eight programs of a sending/receiving pair, under the names of both layouts (as the task
// load walks them).
void append_proc_adic(std::vector<CatalogKey>& out, const std::string& prefix, bool with_old,
                      const std::string& tarefa) {
    // The name ties a program to its pair, side and moment; old_section is where the old layout
    // kept that side. For prefix "Quorvanel", Tx and "Antes", the new prefixes are
    // "Quorvanel.Tx.Antes.PorArquivo" and "Quorvanel.Tx.Antes.PorGrupo", while the old suffixes
    // are "AntesTx" and "AntesTodosTx", both in "Uploads". Two sides, two moments and two scopes
    // make the eight.
    struct Side {
        const char* name;
        const char* old_section;
    };
    for (const Side side : {Side{"Tx", "Uploads"}, Side{"Rx", "Downloads"}}) {
        for (const char* when : {"Antes", "Depois"}) {
            const std::string base = prefix + "." + side.name + "." + when;
            // Only the network programs had an old layout; the FTP ones are always read.
            append(out, proc_adic_new_keys(), tarefa, KeyNaming{base + ".PorArquivo", "", ""},
                   false, with_old);
            // with_old doubles as the new_layout flag: a new name is bound to migrated files only
            // where an old name exists to be read before the migration.
            append(out, proc_adic_new_keys(), tarefa, KeyNaming{base + ".PorGrupo", "", ""}, false,
                   with_old);
            if (with_old) {
                const std::string each = std::string(when) + side.name;
                const std::string group = std::string(when) + "Todos" + side.name;
                append(out, proc_adic_old_keys(), tarefa, KeyNaming{"", each, side.old_section},
                       true);
                append(out, proc_adic_old_keys(), tarefa, KeyNaming{"", group, side.old_section},
                       true);
            }
        }
    }
}

// Shared by both catalogs. The general file passes an empty tarefa, a task file its own name; the
// rows are otherwise the same, so a change here shows in both.
void append_ftp(std::vector<CatalogKey>& out, const std::string& tarefa) {
    append(out, ftp_head_keys(), tarefa);
    append(out, after_op_keys(), tarefa, after_op_new("UploadFTP"), false, true);
    append(out, after_op_keys(), tarefa, after_op_new("DownloadFTP"), false, true);
    // The old layout of the FTP after-operations.
    out.push_back(plain("FTPMainframe", "AposDownload", ReadRule::Integer, "1", true));
    out.push_back(plain("FTPMainframe", "PrefixoFtpRen", ReadRule::Text, "_", true));
    // The old numbers do not mean the same as the new ones, so these rows cannot share the
    // after_op_keys table. Here 0 is move and 1 is delete, while in "AcaoApos" 0 is nothing, 1 is
    // move and 2 is delete.
    out.push_back(plain("OperacoesFtp", "AcaoAposEnviarFtp", ReadRule::Integer, "0", true));
    out.push_back(plain("Diretorios", "EnviadosParaMainframe", ReadRule::Text, "", true));
    append(out, ftp_tail_keys(), tarefa);
}

std::vector<CatalogKey> general_catalog() {
    std::vector<CatalogKey> out;
    append_migration_mark(out);
    append(out, general_quorvanel_keys(), "");
    // One family row per session kind instead of one row per cell: 7 weekdays by 24 hours would
    // give 168 rows for each of the 8 kinds, 1344 in all. The kinds differ by section alone.
    for (int kind = 0; kind < kSessionKinds; ++kind) {
        CatalogKey cells =
            plain(window_section(kind), "ckD_H", ReadRule::Text, "Sim,0,59,0", false);
        // The D and H in the key are placeholders, so a real key such as "ck1_8" cannot be
        // compared with this row by name; is_window_cell_key does that.
        cells.pattern = true;
        cells.description = "activation window of the hour H (0-23) of the weekday D (0 Sunday to "
                            "6): \"Sim\" or \"Não\" (the kind runs in that hour), first minute, "
                            "last minute, interval between activations in minutes (0: the kind's "
                            "sleep time)";
        out.push_back(std::move(cells));
    }
    append(out, general_log_keys(), "");
    append_ftp(out, "");
    append(out, general_other_keys(), "");
    return out;
}

std::vector<CatalogKey> task_catalog(const std::string& tarefa) {
    std::vector<CatalogKey> out;
    append_migration_mark(out);
    out.push_back(plain("Tarefa", "DataCriacao", ReadRule::DayNumber, "0", false));
    out.push_back(plain("Tarefa", "DataAlteracao", ReadRule::DayNumber, "0", false));
    append(out, task_head_keys(), tarefa);
    // The three after-operations in the new layout, followed below by three in the old one. Both
    // use the same row table, so they carry the same rules and descriptions under different names.
    for (const char* prefix : {"UploadQuorvanel", "UploadSeErroDeValidacao", "Comando"}) {
        append(out, after_op_keys(), tarefa, after_op_new(prefix), false, true);
    }
    append(out, after_op_keys(), tarefa, KeyNaming{"", "", "Uploads"}, true);
    // This suffix keeps the validation-error rows apart from the ordinary upload rows just above,
    // which sit in the same "Uploads" section.
    append(out, after_op_keys(), tarefa, KeyNaming{"", "ErroValidacao", "Uploads"}, true);
    append(out, after_op_keys(), tarefa, KeyNaming{"", "", "Comandos"}, true);
    append(out, task_commands_keys(), tarefa);
    append_proc_adic(out, "Quorvanel", true, tarefa);
    append_proc_adic(out, "FTP", false, tarefa);
    append(out, task_filter_keys(), tarefa);
    // One schedule table serves all slots. Its rows are described under an empty section, so the
    // slot has to supply the section as well as the parts of the name.
    for (const auto& slot : task_schedules()) {
        append(out, schedule_keys(), tarefa, KeyNaming{slot.prefix, slot.suffix, slot.section});
    }
    append(out, task_tail_keys(), tarefa);
    append_ftp(out, tarefa);
    // The sessions keep when each operation of the task last ran (an interval schedule counts
    // from it) in the task file itself.
    for (const auto& [section, key] : {std::pair{"Uploads", "UltimaAtivacaoSessao"},
                                       std::pair{"Downloads", "UltimaAtivacaoSessao"},
                                       std::pair{"Comandos", "UltimaAtivacaoSessao"},
                                       std::pair{"OperacoesFtp", "UltimaAtivacaoSessaoUpFtp"},
                                       std::pair{"OperacoesFtp", "UltimaAtivacaoSessaoDnFtp"}}) {
        // A millisecond count passes the 32-bit signed limit after about 24.8 days, hence the
        // 64-bit rule. The two FTP operations share a section and so need different keys; the
        // other three repeat one key in separate sections.
        CatalogKey last = plain(section, key, ReadRule::Integer64, "0", false);
        last.description = "written by the agent at each run of the operation: the system tick "
                           "(milliseconds) an interval schedule counts from";
        out.push_back(std::move(last));
    }
    return out;
}

} // namespace

// tarefa matters for a task file only; the general catalog ignores it.
std::vector<CatalogKey> catalog_keys(ConfigFileKind kind, const std::string& tarefa) {
    return kind == ConfigFileKind::general ? general_catalog() : task_catalog(tarefa);
}

// Accepts the one canonical spelling of a cell, apart from the case of "ck". "ck6_23" and "CK0_0"
// pass; "ck7_0" and "ck0_24" are out of range, and "ck1_08" has a padded hour.
bool is_window_cell_key(const std::string& key) {
    // The shortest cell, "ck0_0", has five characters. Testing the length first also keeps the two
    // index reads inside the string.
    if (key.size() < 5 || (key[0] != 'c' && key[0] != 'C') || (key[1] != 'k' && key[1] != 'K')) {
        return false;
    }
    const std::size_t bar = key.find('_');
    if (bar == std::string::npos) {
        return false;
    }
    // The first two characters are known to be "c" and "k", so bar is at least 2 and the length
    // cannot wrap. An underscore at the very end gives an empty hour, which the comparison below
    // rejects.
    const auto day = parse_int64(key.substr(2, bar - 2));
    const auto hour = parse_int64(key.substr(bar + 1));
    // Both numbers must have parsed before they are dereferenced. Turning them back into text and
    // comparing rejects what a parser might let through: in "ck01_5" the day gives "1", not "01",
    // and in "ck1_2_3" the rest "2_3" is no plain number.
    return day && hour && *day >= 0 && *day < kWeekdays && *hour >= 0 && *hour < kHours &&
           key.substr(2, bar - 2) == std::to_string(*day) &&
           key.substr(bar + 1) == std::to_string(*hour);
}

} // namespace qorvex::agent
