#include "agent/core/config/agent_config.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "agent/core/config/general_config_io.h"
#include "agent/core/config/task_config_io.h"
#include "platform/owner_only.h"
#include "shared/activity_constants.h"
#include "shared/file_mask.h"
#include "shared/files.h"
#include "shared/packed_date_time.h"
#include "shared/paths.h"
#include "shared/protected_file_text.h"
#include "shared/text_case.h"
#include "shared/text_fields.h"

namespace qorvex::agent {

// The initialisers build on one another, so the members must be declared in this order: data
// folder, general file, task folder. The task folder lies beside the general file, which may be
// outside the data folder. The snapshot starts as a default record, so readers get a non-null
// pointer even before the first load.
AgentConfig::AgentConfig(std::string data_folder, std::string general_file)
    : data_(std::move(data_folder)),
      v_NomeCfg(general_file.empty() ? data_ + kConfigFileName : std::move(general_file)),
      v_PastaCfgTarefas(f_SemBarra(f_Pasta(v_NomeCfg)) + "/" + kTaskFolder),
      defaults_(load_installation_defaults(data_)),
      current_(std::make_shared<const t_CfgMonGenerico>()) {}

LoadContext AgentConfig::context(const std::string& tarefa) const {
    return LoadContext{data_, tarefa, defaults_, now()};
}

std::shared_ptr<const t_CfgMonGenerico> AgentConfig::v_CfgMonGenerico() const {
    std::lock_guard lock(snapshot_mutex_);
    return current_;
}

bool AgentConfig::v_MigradoProcAdicGen() const {
    std::lock_guard lock(snapshot_mutex_);
    return migrado_gen_;
}

// Record and migration flag are replaced under one lock, so neither changes without the other.
void AgentConfig::publish(std::shared_ptr<const t_CfgMonGenerico> rec, bool migrado) {
    std::lock_guard lock(snapshot_mutex_);
    current_ = std::move(rec);
    migrado_gen_ = migrado;
}

std::string AgentConfig::p_CarregaConfiguracaoGenerica() {
    return load_general(false);
}

std::string AgentConfig::p_CarregaConfiguracaoInicial() {
    return load_general(true);
}

std::string AgentConfig::load_general(bool lenient) {
    std::lock_guard lock(cs_);
    // Whoever could write the file or its folder would choose what the agent runs and where it
    // writes. Such a file is not used: a reload keeps the record in force, the first load takes
    // the defaults, as for a missing file.
    const std::string refused = f_ErroArquivoConfiavel(v_NomeCfg, kPrefixoGeral);
    if (!refused.empty() && !lenient) {
        loaded_mark_.forget();
        return refused;
    }
    GeneralFileState state = refused.empty() ? look_at_general_file(v_NomeCfg) : GeneralFileState{};
    // A lenient load's error may differ from what a strict one says of the same file, so only
    // strict loads are remembered.
    if (!lenient) {
        if (auto result = loaded_mark_.unchanged_identity(state)) {
            return *result;
        }
    }
    if (refused.empty()) {
        read_general_file(v_NomeCfg, state);
    }
    if (!lenient) {
        if (auto result = loaded_mark_.unchanged_text(state)) {
            return *result;
        }
    }
    const IniValues in(state.document);
    // Defaults marked "current entry" come from the record in force.
    auto rec = std::make_shared<t_CfgMonGenerico>(*v_CfgMonGenerico());
    bool migrado = false;
    LoadContext ctx = context();
    ctx.lenient = lenient;
    std::string error = load_general_config(ctx, in, *rec, migrado);
    if (!refused.empty()) {
        error = refused;
    }
    if (error.empty() || lenient) {
        publish(std::move(rec), migrado);
    }
    if (lenient) {
        loaded_mark_.forget();
    } else {
        loaded_mark_.remember(std::move(state), error);
    }
    return error;
}

bool AgentConfig::p_RegravaConfiguracaoGenerica(const t_CfgMonGenerico& rec) {
    std::lock_guard lock(cs_);
    const LoadContext ctx = context();
    const bool ok = update_config_file(v_NomeCfg, IniAccess::owner_only, [&](ConfigWriter& out) {
        save_general_config(ctx, rec, out);
    });
    platform::restrict_to_owner(v_NomeCfg);
    // The record in force comes from here, not from a load of the file.
    loaded_mark_.forget();
    publish(std::make_shared<const t_CfgMonGenerico>(rec), true);
    return ok;
}

// Joins folder and name with no separator, so v_PastaCfgTarefas has to end with one.
std::string AgentConfig::task_file(const std::string& tarefa) const {
    return v_PastaCfgTarefas + tarefa + ".ini";
}

void AgentConfig::narrow_history_logs() const {
    narrow_history_log(v_NomeCfg);
    narrow_history_log(task_file("Tarefa"));
}

std::string AgentConfig::p_CarregaConfiguracaoEspecifica(const std::string& tarefa,
                                                         t_CfgTarefaEspecifica& rec,
                                                         bool* v_MigradoProcAdicEsp) const {
    const std::string file = task_file(tarefa);
    if (std::string refused = f_ErroArquivoConfiavel(file, kPrefixoTarefa); !refused.empty()) {
        return refused;
    }
    bool migrado = false;
    {
        const IniValues in(file);
        load_task_config(context(tarefa), in, v_CfgMonGenerico()->v_CfgFtp, rec, migrado);
    }
    if (v_MigradoProcAdicEsp != nullptr) {
        *v_MigradoProcAdicEsp = migrado;
    }
    complete_task_dates(file, rec);
    return {};
}

void AgentConfig::load_task_summary(const std::string& tarefa, t_CfgTarefaEspecifica& rec) const {
    const std::string file = task_file(tarefa);
    {
        const IniValues in(file);
        agent::load_task_summary(context(tarefa), in, v_CfgMonGenerico()->v_CfgFtp, rec);
    }
    complete_task_dates(file, rec);
}

void AgentConfig::complete_task_dates(const std::string& file, t_CfgTarefaEspecifica& rec) const {
    // Only the record gets them: a read never writes, or listing the tasks would rewrite every
    // file that lacks a date, and a form would find its task changed by its own load.
    if ((rec.v_DataAlteracao != 0 && rec.v_DataCriacao != 0) || !f_ArquivoExiste(file)) {
        return;
    }
    if (rec.v_DataAlteracao == 0) {
        const auto packed = f_DataArquivo(file);
        const auto modified =
            packed >= 0 ? date_time_from_packed(static_cast<std::uint32_t>(packed)) : std::nullopt;
        rec.v_DataAlteracao = modified.value_or(0);
    }
    if (rec.v_DataCriacao == 0) {
        rec.v_DataCriacao = f_DataCriacaoArquivo(file);
    }
}

bool AgentConfig::p_RegravaConfiguracaoEspecifica(const std::string& tarefa,
                                                  const t_CfgTarefaEspecifica& rec) const {
    f_CriaPastas(v_PastaCfgTarefas);
    const std::string file = task_file(tarefa);
    const TDateTime agora = now();
    // Read before the file is rewritten, so an existing task keeps its creation date; a new one
    // gets the same instant for creation and change.
    const TDateTime creation = f_ArquivoExiste(file) ? f_DataCriacaoArquivo(file) : agora;
    const LoadContext ctx = context(tarefa);
    const bool ok = update_config_file(file, IniAccess::owner_only, [&](ConfigWriter& out) {
        save_task_config(ctx, rec, out, creation, agora);
    });
    platform::restrict_to_owner(file);
    return ok;
}

// Overwrites the task with a default record; the file itself stays, so f_LerNomesTarefas still
// lists the task.
bool AgentConfig::p_LimpaConfigEspecificaEGrava(const std::string& v_Sistema) const {
    return p_RegravaConfiguracaoEspecifica(v_Sistema, t_CfgTarefaEspecifica{});
}

std::string AgentConfig::f_LerNomesTarefas() const {
    // Task keys are names without letter case, as on the file systems the tasks came from: the
    // list is in key order, and of two files whose names differ only in case the one in upper
    // case (as the configuration program writes keys) is the task.
    std::vector<std::pair<std::string, std::string>> found; // (key in upper case, name)
    std::error_code ec;
    for (std::filesystem::directory_iterator it(v_PastaCfgTarefas, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec) || !matches_file_mask(name, "*.ini")) {
            continue;
        }
        const std::string key = f_NomeSemExtensao(name);
        found.emplace_back(to_upper(key), key);
    }
    std::sort(found.begin(), found.end());
    std::string names;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0 && found[i].first == found[i - 1].first) {
            continue;
        }
        if (!names.empty()) {
            names += ';';
        }
        names += found[i].second;
    }
    return names;
}

std::vector<std::string> f_NomesDasTarefas(const std::string& lista) {
    std::vector<std::string> tarefas;
    const int quantas = f_QtdPalavras(lista, ';');
    for (int i = 1; i <= quantas; ++i) {
        std::string tarefa = f_Palavra(lista, i, ';');
        if (!tarefa.empty()) {
            tarefas.push_back(std::move(tarefa));
        }
    }
    return tarefas;
}

} // namespace qorvex::agent
