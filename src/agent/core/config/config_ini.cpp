/*
 * Reads and writes the configuration files and keeps the history log of what changed. A load works
 * on one IniValues snapshot, while a save passes through update_config_file, which runs the
 * caller's function on a ConfigWriter inside the INI module's transaction. The writer compares new
 * values with stored ones, changes the document and gathers history lines, which reach the log
 * only after the transaction has returned. The free functions at the end do the same for a single
 * key.
 */
#include "agent/core/config/config_ini.h"

#include "agent/core/config/password_coding.h"
#include "platform/owner_only.h"
#include "shared/datetime_text.h"
#include "shared/event_log.h"
#include "shared/files.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "transports/database/connection_string.h"

namespace qorvex::agent {

namespace {

constexpr const char* kPastaHistorico = "HistConfig";
constexpr const char* kArqHistorico = "Qorvex_Config.log";
constexpr const char* kUserPlace = "[UserId]";
constexpr const char* kHiddenPassword = "****";

bool quoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

} // namespace

// Owns the document it reads, so later changes to the file do not show. The initialiser of doc_
// relies on owned_ being declared before it.
IniValues::IniValues(const std::string& file)
    : owned_(std::make_unique<IniDocument>(ini_snapshot(file))), doc_(owned_.get()) {}

// Borrows doc, which must outlive this object. In a ConfigWriter the values therefore include the
// changes already made in the same transaction.
IniValues::IniValues(const IniDocument& doc) : doc_(&doc) {}

IniValues::~IniValues() = default;

std::string IniValues::f_LerArqIniDef(const std::string& section, const std::string& key,
                                      const std::string& def) const {
    // The read itself covers a missing key; the second test covers a key stored with nothing after
    // it. With def "5" both cases give "5", so a caller that must tell them apart uses has_key.
    std::string value = doc_->read(section, key, def);
    return value.empty() ? def : value;
}

bool IniValues::has_key(const std::string& section, const std::string& key) const {
    return doc_->get(section, key).has_value();
}

ConfigWriter::ConfigWriter(IniDocument& doc, std::string file)
    : doc_(doc), values_(doc), file_(std::move(file)), user_(f_UsuarioLogado()) {}

void ConfigWriter::set(const std::string& section, const std::string& key,
                       const std::string& value) {
    // A value the document does not accept is only counted, and the remaining keys of the same
    // save are still handled. update_config_file looks at the count afterwards.
    if (!doc_.set(section, key, value)) {
        ++refused_;
    }
}

void ConfigWriter::p_GravaArquivoIni(const std::string& section, const std::string& key,
                                     const std::string& value) {
    set(section, key, value);
}

void ConfigWriter::p_LimpaChaveIni(const std::string& section, const std::string& key) {
    doc_.erase_key(section, key);
}

void ConfigWriter::p_GravaIniComHistCfg(const std::string& section, const std::string& key,
                                        const std::string& value, HistoryShow show) {
    p_GravaIniComHistCfgEx(section, key, value, false, "", show);
}

void ConfigWriter::p_GravaIniComHistCfgEx(const std::string& section, const std::string& key,
                                          const std::string& value, bool v_LimparDefault,
                                          const std::string& v_Default, HistoryShow show) {
    // A missing key reads as "", so saving an empty value for it ends here: no key is created and
    // no line is logged.
    const std::string stored = doc_.read(section, key, "");
    if (stored == value) {
        return;
    }
    // A value that differs from the stored text only by surrounding quotes is written without a
    // history line: stored abc and new "abc" count as the same setting. For other quoted values
    // the outer quotes come off first, because history_value adds its own and they would show
    // twice.
    if (value != "\"" + stored + "\"") {
        const std::string after = quoted(value) ? value.substr(1, value.size() - 2) : value;
        history_.push_back(history_line(format_date_time(now(), kFormatoDataHora), file_, user_,
                                        section, key, history_value(stored, show, false),
                                        history_value(after, show, true)));
    }
    // A value equal to its default is removed instead of stored, after its history line was
    // collected. With "5" stored and "0" as both value and default, the log shows 5 becoming 0,
    // the key disappears, and a later read with default "0" still gives "0".
    if (v_LimparDefault && value == v_Default) {
        doc_.erase_key(section, key);
    } else {
        set(section, key, value);
    }
}

bool update_config_file(const std::string& file, IniAccess access,
                        const std::function<void(ConfigWriter&)>& change) {
    std::vector<std::string> lines;
    int refused = 0;
    const bool ok = ini_update(
        file,
        [&](IniDocument& doc) {
            ConfigWriter writer(doc, file);
            change(writer);
            // Copied out because the writer ends with this lambda, while the lines are needed
            // after the transaction.
            lines = writer.history();
            refused = writer.refused();
        },
        access);
    // A refused value leaves the rest of the file written; a failed file write leaves nothing.
    if (ok || refused > 0) {
        append_history(file, lines);
    }
    return ok;
}

// Files in the same folder share one log, which is why each line carries the file name. For
// "/x/data/Qorvex.ini" the log is "/x/data/HistConfig/Qorvex_Config.log".
std::string history_log_path(const std::string& file) {
    return f_ComBarra(f_Pasta(file)) + kPastaHistorico + "/" + kArqHistorico;
}

std::string history_line(const std::string& when, const std::string& file, const std::string& user,
                         const std::string& section, const std::string& key,
                         const std::string& before, const std::string& after) {
    return when + "| " + f_NomeArquivo(file) + " | alterado por " + user + " | [" + section +
           "] | " + key + " | antes=" + before + " | depois=" + after + " |";
}

// Called once for the old value and once for the new one; after only chooses the word for a
// secret. Setting a first password gives "" then (alterada), and clearing it gives (oculta) then
// "".
std::string history_value(const std::string& value, HistoryShow show, bool after) {
    switch (show) {
    case HistoryShow::secret:
        // Unquoted, so that no stored value can be mistaken for these words.
        if (!f_DecodificaSenha(value).empty()) {
            return after ? "(alterada)" : "(oculta)";
        }
        return "\"\"";
    case HistoryShow::connection_string: {
        // A string without a password of its own stays as written; one with it shows in its log
        // form.
        const std::string shown = transports::f_CadeiaConexaoParaLog(value, kUserPlace);
        // When both forms agree, the break leads to the last line, which shows the value as
        // written.
        if (shown != transports::f_PreencheCadeiaConexao(value, kUserPlace, kHiddenPassword)) {
            return "\"" + shown + "\"";
        }
        break;
    }
    case HistoryShow::value:
        break;
    }
    return "\"" + value + "\"";
}

void append_history(const std::string& file, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        return;
    }
    const std::string log = history_log_path(file);
    const bool folder_ok = f_CriaPastas(f_Pasta(log));
    if (folder_ok) {
        // Done before the first line is added, so an existing log with wider access is narrowed
        // before it receives more.
        narrow_history_log(file);
    }
    for (const auto& line : lines) {
        if (folder_ok) {
            f_GravaLinha(log, line, kModoArquivoDono);
        } else {
            // Without the folder, each line goes whole into the event log, so the record of the
            // change is kept there.
            p_LogEventoWindows("Qorvex_Srvc", 999, "Não conseguiu criar " + log + ": " + line,
                               "Quorvanel (Agente Tratador de Arquivos)");
        }
    }
}

void narrow_history_log(const std::string& file) {
    const std::string log = history_log_path(file);
    platform::restrict_to_owner(f_Pasta(log));
    platform::restrict_to_owner(log);
}

std::string f_LerArqIniDef(const std::string& file, const std::string& section,
                           const std::string& key, const std::string& def) {
    const std::string value = f_LerIni(file, section, key, def);
    return value.empty() ? def : value;
}

std::string f_LerArqIni(const std::string& file, const std::string& section,
                        const std::string& key) {
    return f_LerArqIniDef(file, section, key, "");
}

void p_GravaArquivoIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
    f_GravaIni(file, section, key, value);
}

void p_LimpaChaveIni(const std::string& file, const std::string& section, const std::string& key) {
    f_ApagaIni(file, section, key, std::nullopt);
}

void p_GravaIniComHistCfg(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) {
    p_GravaIniComHistCfgEx(file, section, key, value, false, "");
}

void p_GravaIniComHistCfgEx(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& value, bool v_LimparDefault,
                            const std::string& v_Default) {
    // The access given here matters only when the file has to be created. The show argument is
    // left at HistoryShow::value, so both values appear in full in the log; a secret has to go
    // through a ConfigWriter with HistoryShow::secret.
    update_config_file(file, IniAccess::shared, [&](ConfigWriter& out) {
        out.p_GravaIniComHistCfgEx(section, key, value, v_LimparDefault, v_Default);
    });
}

} // namespace qorvex::agent
