/*
 * Collects, as one flat list, what is wrong with the general file and the task files.
 * check_config_file works on the stored text: it looks keys up in a catalog of known ones and
 * tests their values by the rule of the row found. check_configuration adds what shows only once
 * the settings are loaded, such as missing folders or an FTP server left at its default. The
 * general file is loaded first, because the load and the checks of a task draw on its record.
 * format_finding and findings_json then turn the list into output.
 */
#include "agent/core/config/config_check.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "agent/core/config/config_ini.h"
#include "agent/core/config/general_config_io.h"
#include "agent/core/config/general_config_keys.h"
#include "agent/core/config/task_config_io.h"
#include "agent/core/config/value_forms.h"
#include "platform/file_read.h"
#include "quorvanel/audit_text.h"
#include "quorvanel/client_config.h"
#include "shared/files.h"
#include "shared/ini_document.h"
#include "shared/protected_file_text.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"
#include "shared/utf8.h"

namespace qorvex::agent {

namespace {

constexpr const char* kPrefixoControle = "Arquivo de configurações do controle ";
constexpr const char* kServidorFtpPadrao = "127.0.0.1";
constexpr int kPortaFtpPadrao = 21;

// Section and key names match without letter case. The index and the lookups must both fold
// through here, or a key that is in the catalog would be reported as unknown.
std::string folded(const std::string& text) {
    return to_upper(text);
}

// Keys the programs write into the general file for themselves: the activity tick and the
// tray's settings, and the version each program last ran as.
bool written_by_programs(const std::string& section, const std::string& key) {
    // This section is exempt whatever the key; the names below are exempt in any section.
    if (folded(section) == "MONITOR") {
        return true;
    }
    const std::string k = folded(key);
    // rfind with position 0 can match only at the start, so it tests for a prefix without
    // searching the rest of the key.
    return k == "VERSAOEMUSO" || k.rfind("ULTIMOACESSOVERSAO_", 0) == 0;
}

// Edit distance without letter case, for the key a mistyped one was meant to be.
std::size_t distance(const std::string& a, const std::string& b) {
    // One row of the edit-distance table is kept and overwritten as the loop goes down. It starts
    // as the cost of building the first j bytes of b from nothing, which is j insertions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the cell above and to the left, which the overwriting would otherwise lose: row[j]
        // is still the cell above, row[j - 1] already the one to the left. "PORT" against "PORTA"
        // gives 1. Bytes are compared as they are, so the caller folds both names first.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Two ways to the same rows: by_key answers for an exact name, by_section lists the rows of a
// section for the pattern lookup and for suggestions.
struct Catalog {
    std::map<std::string, std::vector<const CatalogKey*>> by_section;        // folded section
    std::map<std::pair<std::string, std::string>, const CatalogKey*> by_key; // folded names
};

Catalog index(const std::vector<CatalogKey>& entries) {
    Catalog catalog;
    for (const CatalogKey& entry : entries) {
        catalog.by_section[folded(entry.section)].push_back(&entry);
        // A pattern row stands for a family of keys, so its own name must not match as a key. When
        // two rows fold to the same section and key, emplace keeps the first.
        if (!entry.pattern) {
            catalog.by_key.emplace(std::make_pair(folded(entry.section), folded(entry.key)),
                                   &entry);
        }
    }
    return catalog;
}

const CatalogKey* find_entry(const Catalog& catalog, const std::string& section,
                             const std::string& key) {
    const auto found = catalog.by_key.find({folded(section), folded(key)});
    if (found != catalog.by_key.end()) {
        return found->second;
    }
    // Tried only after the exact name failed, so a row of its own wins over a pattern. The first
    // pattern row of the section answers for the whole family.
    const auto rows = catalog.by_section.find(folded(section));
    if (rows != catalog.by_section.end() && is_window_cell_key(key)) {
        for (const CatalogKey* entry : rows->second) {
            if (entry->pattern) {
                return entry;
            }
        }
    }
    return nullptr;
}

std::string unknown_key_message(const Catalog& catalog, const std::string& section,
                                const std::string& key) {
    const auto rows = catalog.by_section.find(folded(section));
    // Without rows for the section there is no name to compare with, so the message blames the
    // section and makes no suggestion.
    if (rows == catalog.by_section.end()) {
        return "seção desconhecida: a chave não é lida";
    }
    const CatalogKey* nearest = nullptr;
    // The limit shrinks as closer rows are found: with rows at distances 2, 1 and 1, best goes 3,
    // 2, 1 and the second row is suggested, since an equal distance does not replace it.
    std::size_t best = 3; // at most two letters apart
    for (const CatalogKey* entry : rows->second) {
        if (entry->pattern) {
            continue;
        }
        const std::size_t d = distance(folded(key), folded(entry->key));
        if (d < best) {
            best = d;
            nearest = entry;
        }
    }
    std::string message = "chave desconhecida: não é lida, vale o padrão";
    if (nearest != nullptr) {
        message += " (seria \"" + nearest->key + "\"?)";
    }
    return message;
}

// Does not decide how a value is read. It separates a "no" that was meant from an unrecognised
// word, which is read as "no" too but deserves a finding.
bool is_no_word(const std::string& text) {
    const std::string upper = to_upper(text);
    return upper == "NÃO" || upper == "NAO" || upper == "N" || upper == "NO" || upper == "FALSE" ||
           upper == "0";
}

// Why the stored text is not what its row reads; empty when it is.
std::string value_problem(const CatalogKey& entry, const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    switch (entry.rule) {
    case ReadRule::Integer:
    case ReadRule::Integer64:
    case ReadRule::StrictInteger:
    case ReadRule::Byte: {
        // Parsed in 64 bits so that a number that is too large can be told from text that is no
        // number, and gets its own message.
        const auto value = parse_int64(text);
        if (!value) {
            return "valor ilegível " + quoted + ": não é um número inteiro";
        }
        // An enum_count of 0 means the row has no list of values. With 3, "2" passes and "3" is
        // reported as outside 0 to 2.
        if (entry.enum_count > 0 && (*value < 0 || *value >= entry.enum_count)) {
            return "valor fora da lista " + quoted + ": aceitos de 0 a " +
                   std::to_string(entry.enum_count - 1);
        }
        // Integer rows are held to 32 bits in any case, the other number rules only when the row
        // says so. "3000000000" parses above and is reported here for an Integer row.
        if ((entry.int32 || entry.rule == ReadRule::Integer) &&
            (*value < INT32_MIN || *value > INT32_MAX)) {
            return "valor fora do limite " + quoted;
        }
        // Comes after the list test, so a byte with a short list is reported with the narrower
        // range; without a list, "300" is reported here.
        if (entry.rule == ReadRule::Byte && (*value < 0 || *value > 255)) {
            return "valor fora do limite " + quoted + ": aceitos de 0 a 255";
        }
        return {};
    }
    case ReadRule::EqualsSim:
        // This rule and Truthy differ only in the words they take for yes. A word that is neither
        // yes nor no is reported because it would silently switch the setting off.
        if (!equals_sim(text) && !is_no_word(text)) {
            return "valor não reconhecido " + quoted + ": é lido como Não (use SIM ou NÃO)";
        }
        return {};
    case ReadRule::Truthy:
        if (!f_EhSim(text) && !is_no_word(text)) {
            return "valor não reconhecido " + quoted + ": é lido como Não (use SIM ou NÃO)";
        }
        return {};
    case ReadRule::MigratedFlag:
        if (text != "0" && text != "1") {
            return "valor não reconhecido " + quoted + ": aceitos 0 e 1";
        }
        return {};
    case ReadRule::DayNumber:
        return parse_real(text) ? std::string() : "valor ilegível " + quoted + ": não é um número";
    case ReadRule::DateText:
        return parse_date_text(text) ? std::string()
                                     : "valor ilegível " + quoted + ": data dd/mm/aaaa esperada";
    case ReadRule::TimeText:
        return parse_time_text(text) ? std::string()
                                     : "valor ilegível " + quoted + ": hora hh:nn:ss esperada";
    default:
        // The remaining rules get no test of their text here.
        return {};
    }
}

void add(std::vector<CheckFinding>& out, const std::string& file, const std::string& section,
         const std::string& key, std::string message) {
    out.push_back({file, section, key, std::move(message)});
}

bool folder_exists(const std::string& path) {
    // A path that cannot be examined, or an empty one, counts as no folder instead of throwing.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// A file the settings name: it must exist, and nobody else may change it.
void check_named_file(std::vector<CheckFinding>& out, const std::string& file,
                      const std::string& section, const std::string& key, const std::string& path,
                      const char* prefix) {
    // An empty setting names no file, so there is nothing to test.
    if (path.empty()) {
        return;
    }
    // Existence is tested first, and a missing file ends the check, so one cause gives one
    // finding.
    if (!f_ArquivoExiste(path)) {
        add(out, file, section, key, "arquivo não existe: " + path);
        return;
    }
    if (std::string refused = f_ErroArquivoConfiavel(path, prefix); !refused.empty()) {
        add(out, file, section, key, refused);
    }
}

void check_protection(std::vector<CheckFinding>& out, const std::string& file, const char* prefix) {
    if (std::string refused = f_ErroArquivoConfiavel(file, prefix); !refused.empty()) {
        // Section and key stay empty because the finding concerns the whole file; format_finding
        // then leaves out the brackets.
        add(out, file, "", "", refused + ": o agente recusa o arquivo");
    }
}

// A network session needs the control's settings file; without one its every logon fails.
void check_control_file(std::vector<CheckFinding>& out, const std::string& file,
                        const t_CfgTarefaEspecifica& task, const t_CfgMonGenerico& general) {
    // Either direction needs the settings file. A task with neither is not reported, even when it
    // names a file that does not exist.
    if (!task.v_ExecutarTxQuorvanel && !task.v_ExecutarRxQuorvanel) {
        return;
    }
    // Found as the control finds it: an empty name is its default file, a bare name lives in
    // the control's configuration folder.
    const std::string path = quorvanel::config_path(
        task.v_QualConfigQuorvanel != 0 ? task.v_NomeCfgQuorvanel : general.v_NomeCfgQuorvanel);
    if (!f_ArquivoExiste(path)) {
        add(out, file, "Quorvanel", "ArqConfig",
            "arquivo de configurações do controle não existe: " + path +
                " (toda ativação de rede falha)");
        return;
    }
    if (std::string refused = f_ErroArquivoConfiavel(path, kPrefixoControle); !refused.empty()) {
        add(out, file, "Quorvanel", "ArqConfig", refused);
    }
}

// A linked or FTP kind reaches the task's FTP connection (its own, or the general file's); left at
// its default of the local port 21, where no FTP server listens, every activation fails on it.
void check_ftp_use(std::vector<CheckFinding>& out, const std::string& file,
                   const t_CfgTarefaEspecifica& task, const std::string& general_file) {
    // One way for a task to reach the FTP server, with the section and key that switch it on, so
    // that the finding points at the setting to change.
    struct Use {
        bool on;
        const char* section;
        const char* key;
        const char* what;
    };
    // A linked kind counts only while its network kind is on as well. The rows hold bare pointers;
    // the one into v_TarefaChave stays valid because task outlives the array.
    const Use uses[] = {
        {task.v_ExecutarTxQuorvanel && task.v_VincTxQuorvanel, "OperacoesFtp", "VincTxQuorvanel",
         "o envio vinculado busca por FTP a cada ativação"},
        {task.v_ExecutarRxQuorvanel && task.v_VincRxQuorvanel, "OperacoesFtp", "VincRxQuorvanel",
         "a recepção vinculada envia por FTP o que receber"},
        {task.v_ExecUploadFtp, "ProcessarNoMainframe", task.v_TarefaChave.c_str(),
         "o envio por FTP está ligado"},
        {task.v_ExecDownloadFtp, "FTPMainframe", "ExecDownloadFtp",
         "a recepção por FTP está ligada"},
    };
    const T_CfgFtp& ftp = task.v_CfgFtp;
    if (ftp.v_ServidorFTP != kServidorFtpPadrao || ftp.v_FtpPort != kPortaFtpPadrao) {
        return;
    }
    // Names the file that holds the connection, which may be the general one, while the finding
    // itself is listed under the task's file.
    const std::string& where = task.v_QualConfigFtp != 0 ? file : general_file;
    for (const Use& use : uses) {
        if (use.on) {
            add(out, file, use.section, use.key,
                std::string(use.what) + ", mas o servidor FTP em " + where +
                    " é o padrão: toda ativação tentará " + ftp.v_ServidorFTP + ":" +
                    std::to_string(ftp.v_FtpPort) + " e falhará");
        }
    }
}

void check_task_settings(std::vector<CheckFinding>& out, const std::string& file,
                         const t_CfgTarefaEspecifica& task, const t_CfgMonGenerico& general) {
    check_control_file(out, file, task, general);
    // The folder matters only while sending is on. An empty path is reported as well, since it is
    // no folder.
    if (task.v_ExecutarTxQuorvanel && !folder_exists(task.v_DiretorioUploads)) {
        add(out, file, "Diretorios", "DiretorioUploads",
            "pasta não existe: " + task.v_DiretorioUploads);
    }
    // The findings below name keys of the task's own file, so they are made only when the task
    // uses its own FTP settings.
    if (task.v_QualConfigFtp != 0) {
        check_named_file(out, file, "FtpSSL", "CaArquivo", task.v_CfgFtp.tls_ca_file,
                         "Arquivo de certificados ");
        check_named_file(out, file, "FtpSSH", "PrivateKeyPath", task.v_CfgFtp.v_PrivateKeyPath,
                         "Arquivo de chave ");
        check_named_file(out, file, "FtpSSH", "ArquivoKnownHosts", task.v_CfgFtp.ssh_known_hosts,
                         "Arquivo de hosts conhecidos ");
    }
}

std::vector<std::string> split_names(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // start may equal the size after a final ";": substr then gives an empty name, which is
    // dropped, and the search finds no more separators. "A;;B;" gives "A" and "B"; an empty list
    // never enters the loop.
    while (start <= list.size() && !list.empty()) {
        const std::size_t end = list.find(';', start);
        std::string name = list.substr(start, end == std::string::npos ? end : end - start);
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return names;
}

} // namespace

std::vector<CheckFinding> check_config_file(ConfigFileKind kind, const std::string& file,
                                            const std::string& tarefa) {
    std::vector<CheckFinding> out;
    std::string text;
    // A file that cannot be read gives an empty list, not an error. check_configuration reports a
    // missing general file itself.
    if (platform::read_whole_file(file, text) != 0) {
        return out;
    }
    const IniDocument doc = IniDocument::parse(text);
    const std::vector<CatalogKey> entries = catalog_keys(kind, tarefa);
    // The catalog keeps pointers into entries, so entries must stay a named variable that lives as
    // long and is not changed afterwards.
    const Catalog catalog = index(entries);
    // Read once, before the keys, because it decides for the whole file which of the two layouts
    // counts. A file without the flag is taken as not migrated.
    const bool migrado = doc.read(kSecaoMigrado, kChaveMigrado, "0") == "1";
    for (const std::string& section : doc.section_names()) {
        for (const std::string& key : doc.key_names(section)) {
            // Applies to the general file alone; the same names in a task file are judged like
            // other keys.
            if (kind == ConfigFileKind::general && written_by_programs(section, key)) {
                continue;
            }
            const CatalogKey* entry = find_entry(catalog, section, key);
            if (entry == nullptr) {
                add(out, file, section, key, unknown_key_message(catalog, section, key));
                continue;
            }
            // A key of the layout not in force is ignored by the load, so its value is not judged:
            // it gets this one finding and the loop moves on. The next test is the mirror case for
            // a migrated file.
            if (entry->new_layout && !migrado) {
                add(out, file, section, key,
                    "chave ignorada: o arquivo não tem [" + std::string(kSecaoMigrado) + "] " +
                        kChaveMigrado + "=1, valem as chaves antigas");
                continue;
            }
            if (entry->old_layout && migrado) {
                add(out, file, section, key,
                    "chave do formato antigo, ignorada: o arquivo já é migrado");
                continue;
            }
            const std::string value = doc.read(section, key, "");
            // An empty value is not reported, and a pattern row gives no rule for the values of
            // its family here.
            if (value.empty() || entry->pattern) {
                continue;
            }
            if (std::string problem = value_problem(*entry, value); !problem.empty()) {
                add(out, file, section, key, std::move(problem));
            }
        }
    }
    return out;
}

std::vector<CheckFinding> check_configuration(const AgentConfig& config) {
    std::vector<CheckFinding> out;
    const std::string& general_file = config.NomeCfg();
    // A missing file does not end the check: the task files are still examined.
    if (!f_ArquivoExiste(general_file)) {
        add(out, general_file, "", "",
            "arquivo de configuração não existe: o agente roda com os valores padrão");
    } else {
        check_protection(out, general_file, kPrefixoGeral);
    }
    const auto general_findings = check_config_file(ConfigFileKind::general, general_file, "");
    out.insert(out.end(), general_findings.begin(), general_findings.end());

    LoadContext ctx = config.context();
    // One unreadable value must not end the load, since the checks below need the rest of the
    // record. The error text is dropped because values are judged by check_config_file.
    ctx.lenient = true;
    const IniValues general_in(general_file);
    t_CfgMonGenerico general;
    bool migrado = false;
    load_general_config(ctx, general_in, general, migrado);
    // An empty name stands for the control's default file. That one is tested in
    // check_control_file, and only for tasks that open network sessions.
    if (!general.v_NomeCfgQuorvanel.empty()) {
        check_named_file(out, general_file, "Quorvanel", "ArqConfig",
                         quorvanel::config_path(general.v_NomeCfgQuorvanel), kPrefixoControle);
    }

    for (const std::string& tarefa : split_names(config.f_LerNomesTarefas())) {
        const std::string file = config.task_file(tarefa);
        // A refusal does not stop the checks of this task, so one run shows its other findings
        // too.
        check_protection(out, file, kPrefixoTarefa);
        const auto findings = check_config_file(ConfigFileKind::task, file, tarefa);
        out.insert(out.end(), findings.begin(), findings.end());
        LoadContext task_ctx = config.context(tarefa);
        task_ctx.lenient = true;
        const IniValues in(file);
        t_CfgTarefaEspecifica task;
        bool task_migrado = false;
        // The general record's FTP settings are an input here, which is why that record must be
        // complete before the loop starts.
        load_task_config(task_ctx, in, general.v_CfgFtp, task, task_migrado);
        check_task_settings(out, file, task, general);
        check_ftp_use(out, file, task, general_file);
    }
    return out;
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    // Quotes and backslashes get a backslash, and bytes below 0x20 become a four-digit escape: a
    // line feed, 0x0A, ends in "000a". The cast to unsigned matters where char is signed: a UTF-8
    // byte such as 0xC3 would be negative and be escaped as a control character.
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            // Other bytes pass unchanged, so the result is valid JSON only if the text is valid
            // UTF-8.
            out += c;
        }
    }
    return out + "\"";
}

std::string json_outside_text(const std::string& text) {
    // For text whose encoding is not known: bytes that are not UTF-8 would break the JSON, so such
    // text is rewritten by audit_value first.
    return json_text(is_valid_utf8(text) ? text : quorvanel::audit_value(text));
}

std::string format_finding(const CheckFinding& finding) {
    std::string line = finding.file + ": ";
    // Without a section the finding concerns the whole file and the line is just file and message.
    if (!finding.section.empty()) {
        line += "[" + finding.section + "] " + finding.key + ": ";
    }
    return line + finding.message;
}

std::string findings_json(const std::vector<CheckFinding>& findings) {
    std::string out = "[";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const CheckFinding& f = findings[i];
        // The separator goes before an element, not after it, so no comma is left at the end. An
        // empty list comes out as "[]" and a line feed.
        out += (i == 0 ? "\n" : ",\n");
        out += "  {\"arquivo\": " + json_text(f.file) + ", \"secao\": " + json_text(f.section) +
               ", \"chave\": " + json_text(f.key) + ", \"mensagem\": " + json_text(f.message) + "}";
    }
    return out + (findings.empty() ? "]\n" : "\n]\n");
}

} // namespace qorvex::agent
