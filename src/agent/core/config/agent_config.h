#pragma once

// The agent's configuration files as the controller holds them: the general file with its record
// in memory, and the task files in the task folder.
//
// Reading during reloads: the general record is reloaded every 9 s and at every activation while
// session threads read it. The record in memory is never changed in place: a load builds a new
// record and publishes it as an immutable snapshot; a reader takes the current snapshot once
// (v_CfgMonGenerico()) and reads a complete record, old or new, for as long as it keeps it. A load
// that fails publishes nothing, so readers keep the last good record.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/core/config/general_file_mark.h"
#include "agent/core/config/general_types.h"
#include "agent/core/config/installation_defaults.h"
#include "agent/core/config/key_table.h"
#include "agent/core/config/task_types.h"

namespace qorvex::agent {

// How a refusal of the general file or of a task file names it.
inline constexpr const char* kPrefixoGeral = "Arquivo de configuração ";
inline constexpr const char* kPrefixoTarefa = "Arquivo de tarefa ";

class AgentConfig {
public:
    // data_folder ends with "/". The general file defaults to data folder + "Qorvex.ini"; the task
    // folder is the general file's folder + "/Qorvex.tsk/". Installation defaults are read from
    // the data folder. Nothing is loaded yet.
    explicit AgentConfig(std::string data_folder, std::string general_file = {});

    const std::string& NomeCfg() const { return v_NomeCfg; }
    const std::string& PastaCfgTarefas() const { return v_PastaCfgTarefas; }
    const std::string& data_folder() const { return data_; }
    const InstallationDefaults& defaults() const { return defaults_; }

    // The current general record. Keep the pointer for the duration of one piece of work.
    std::shared_ptr<const t_CfgMonGenerico> v_CfgMonGenerico() const;
    bool v_MigradoProcAdicGen() const;

    // Reloads the general file. Empty on success; otherwise the error text (an interval that is
    // not a number, naming its key; a file or folder another user could change), and the record
    // in force stays as it was. A file unchanged
    // since the last reload (its status section apart) is not read again: the record in force is
    // what a reload would give, and the result is that reload's.
    std::string p_CarregaConfiguracaoGenerica();
    // The first load of a process, which has no record worth keeping: a value that cannot be
    // read takes its default and the rest of the file still counts (where the error log goes,
    // above all), and the error text comes back as above.
    std::string p_CarregaConfiguracaoInicial();
    // Saves rec to the general file and makes it the record in force. False when some value
    // could not be written (counted in v_QtdErrosIni).
    bool p_RegravaConfiguracaoGenerica(const t_CfgMonGenerico& rec);

    std::string task_file(const std::string& tarefa) const;
    // The history logs of the general and of the task files, the owner's alone; their older
    // lines held coded passwords.
    void narrow_history_logs() const;
    // Loads a task into rec (fields without a key keep their values). A task without a file
    // gets the defaults. Missing dates of an existing file are taken from the file (not stored).
    // Empty, or why the file was refused (another user could change it or its folder): then
    // nothing was loaded and the task must not run.
    std::string p_CarregaConfiguracaoEspecifica(const std::string& tarefa,
                                                t_CfgTarefaEspecifica& rec,
                                                bool* v_MigradoProcAdicEsp = nullptr) const;
    // The fields load_task_summary reads, as the load above leaves them, missing dates included.
    void load_task_summary(const std::string& tarefa, t_CfgTarefaEspecifica& rec) const;
    bool p_RegravaConfiguracaoEspecifica(const std::string& tarefa,
                                         const t_CfgTarefaEspecifica& rec) const;
    // Saves a record whose every field is zero, empty or false under the key.
    bool p_LimpaConfigEspecificaEGrava(const std::string& v_Sistema) const;
    // The task keys joined with ";", in key order without letter case, each key once; empty when
    // none.
    std::string f_LerNomesTarefas() const;

    // Serialises loads and saves of the general file; the activity signal also takes it.
    std::mutex& v_CS() { return cs_; }

    LoadContext context(const std::string& tarefa = {}) const;

private:
    std::string load_general(bool lenient);
    void publish(std::shared_ptr<const t_CfgMonGenerico> rec, bool migrado);
    void complete_task_dates(const std::string& file, t_CfgTarefaEspecifica& rec) const;

    std::string data_;
    std::string v_NomeCfg;
    std::string v_PastaCfgTarefas;
    InstallationDefaults defaults_;

    std::mutex cs_;
    GeneralFileMark loaded_mark_;       // guarded by cs_
    mutable std::mutex snapshot_mutex_; // guards only the two values below
    std::shared_ptr<const t_CfgMonGenerico> current_;
    bool migrado_gen_ = false;
};

// The task names of a task list ("T1;T2;..."), empty names left out.
std::vector<std::string> f_NomesDasTarefas(const std::string& lista);

} // namespace qorvex::agent
