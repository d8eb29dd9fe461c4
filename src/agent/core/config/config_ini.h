#pragma once

// Access to the configuration files: one snapshot read per load, one locked transaction per save,
// and the configuration-history log every changed value leaves a line in.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/ini.h"

namespace qorvex::agent {

// The values of one file, read once. A missing or unreadable file reads as empty.
class IniValues {
public:
    explicit IniValues(const std::string& file);
    // Over a document being changed inside a transaction.
    explicit IniValues(const IniDocument& doc);
    ~IniValues();
    IniValues(const IniValues&) = delete;
    IniValues& operator=(const IniValues&) = delete;

    // The stored value; a missing key or an empty value gives def.
    std::string f_LerArqIniDef(const std::string& section, const std::string& key,
                               const std::string& def) const;
    std::string f_LerArqIni(const std::string& section, const std::string& key) const {
        return f_LerArqIniDef(section, key, "");
    }
    bool has_key(const std::string& section, const std::string& key) const;

private:
    std::unique_ptr<IniDocument> owned_;
    const IniDocument* doc_;
};

// How a changed value shows in its history line. Every form of a secret, the coded one included,
// turns back into the secret, so its line says only that it changed; a connection string shows
// with any password it holds hidden.
enum class HistoryShow { value, secret, connection_string };

// Changes to one file inside one locked transaction. History lines are collected and appended to
// the history log once the file has been written.
class ConfigWriter {
public:
    ConfigWriter(IniDocument& doc, std::string file);

    // Writes without a history line.
    void p_GravaArquivoIni(const std::string& section, const std::string& key,
                           const std::string& value);
    void p_LimpaChaveIni(const std::string& section, const std::string& key);
    // Writes with a history line when the value changes.
    void p_GravaIniComHistCfg(const std::string& section, const std::string& key,
                              const std::string& value, HistoryShow show = HistoryShow::value);
    void p_GravaIniComHistCfgEx(const std::string& section, const std::string& key,
                                const std::string& value, bool v_LimparDefault,
                                const std::string& v_Default,
                                HistoryShow show = HistoryShow::value);

    const IniValues& values() const { return values_; }
    const std::vector<std::string>& history() const { return history_; }
    int refused() const { return refused_; }

private:
    void set(const std::string& section, const std::string& key, const std::string& value);

    IniDocument& doc_;
    IniValues values_;
    std::string file_;
    std::string user_;
    std::vector<std::string> history_;
    int refused_ = 0;
};

// Runs change over file in one locked read-modify-write, creating the file with the given access
// when missing, then appends the history lines of what was written. False when something could
// not be stored (the INI module counts each failure).
bool update_config_file(const std::string& file, IniAccess access,
                        const std::function<void(ConfigWriter&)>& change);

// The history log of a configuration file: "HistConfig/Qorvex_Config.log" in the file's folder.
std::string history_log_path(const std::string& file);

// One history line: date-time, file name, user, section, key, value before and after, each value
// as history_value shows it.
std::string history_line(const std::string& when, const std::string& file, const std::string& user,
                         const std::string& section, const std::string& key,
                         const std::string& before, const std::string& after);

// A stored value as its history line shows it: quoted; a set secret only as "(oculta)" before
// and "(alterada)" after the change (an empty one stays "" so that setting and clearing show).
std::string history_value(const std::string& value, HistoryShow show, bool after);

// Appends lines to the history log of file, creating its folder; an event-log entry when the
// folder cannot be created. Folder and log are the owner's alone, as the files they describe.
void append_history(const std::string& file, const std::vector<std::string>& lines);

// Takes the access of the group and of others away from an existing history log and its folder
// (logs written before their lines stopped holding passwords).
void narrow_history_log(const std::string& file);

// The single-key routines, each one locked write of the whole file. Files holding passwords
// are written with owner-only access by the callers that write them.
std::string f_LerArqIniDef(const std::string& file, const std::string& section,
                           const std::string& key, const std::string& def);
std::string f_LerArqIni(const std::string& file, const std::string& section,
                        const std::string& key);
void p_GravaArquivoIni(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value);
void p_LimpaChaveIni(const std::string& file, const std::string& section, const std::string& key);
void p_GravaIniComHistCfg(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value);
void p_GravaIniComHistCfgEx(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& value, bool v_LimparDefault,
                            const std::string& v_Default);

} // namespace qorvex::agent
