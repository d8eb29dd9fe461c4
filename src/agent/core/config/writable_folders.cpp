/*
 * Gathers the folders named by the general configuration and by each task into one list without
 * repeats. Apart from the data folder itself, which goes in first, candidates pass through one
 * filter, so the collecting code hands over raw configuration values. The general configuration is
 * loaded before its log paths are read, and the tasks follow in the order of the name list.
 */
#include "agent/core/config/writable_folders.h"

#include <algorithm>
#include <utility>

#include "shared/paths.h"
#include "shared/text.h"
#include "shared/text_fields.h"

namespace qorvex::agent {
namespace {

class FolderList {
public:
    explicit FolderList(std::string data_folder) : data_(f_ComBarra(std::move(data_folder))) {}

    // Both sides of the prefix test end in a slash, so with data folder "/srv/data" the path
    // "/srv/data/in" is dropped but "/srv/database" is kept.
    void add(const std::string& folder) {
        std::string path = f_SemBarra(f_TiraBrancos(folder));
        // Relative names resolve against the data folder, writable as a whole already.
        if (path.empty() || path.front() != '/' || f_ComBarra(path).rfind(data_, 0) == 0) {
            return;
        }
        if (std::find(folders_.begin(), folders_.end(), path) == folders_.end()) {
            folders_.push_back(std::move(path));
        }
    }
    // Bypasses add(), which would reject the data folder as lying inside itself.
    void add_data_folder() { folders_.push_back(f_SemBarra(data_)); }
    void add_folder_of(const std::string& file) {
        if (!file.empty()) {
            add(f_Pasta(file));
        }
    }
    // Moves the list out, so call it last.
    std::vector<std::string> take() { return std::move(folders_); }

private:
    std::string data_;
    std::vector<std::string> folders_;
};

// The FTP validation-error record is not visited, as no key fills it.
void add_task(FolderList& list, const t_CfgTarefaEspecifica& task) {
    for (const std::string* folder : {&task.v_DiretorioDecifrados, &task.v_DiretorioUploads,
                                      &task.v_DirOrigemFtpNaoVinc, &task.v_DirDestinoFtpNaoVinc}) {
        list.add(*folder);
    }
    // Only a move has a destination; the other actions keep a text of their own in v_Caminho.
    for (const t_CfgMovAposOp* after :
         {&task.v_CfgMovAposOpUploadQrv, &task.v_CfgMovAposOpErroValidacaoAntesUpQrv,
          &task.v_CfgMovAposOpComando, &task.v_CfgFtp.v_CfgMovAposOpDownloadFtp,
          &task.v_CfgFtp.v_CfgMovAposOpUploadFtp}) {
        if (after->v_Acao == auMove) {
            list.add(after->v_Caminho);
        }
    }
}

} // namespace

std::vector<std::string> writable_folders(AgentConfig& config) {
    FolderList list(config.data_folder());
    list.add_data_folder();
    config.p_CarregaConfiguracaoGenerica();
    const auto general = config.v_CfgMonGenerico();
    list.add_folder_of(general->v_ArqLogErros);
    for (const std::string& log : general->v_ArqRelat) {
        list.add_folder_of(log);
    }
    const std::string names = config.f_LerNomesTarefas();
    for (int i = 1; i <= f_QtdPalavras(names, ';'); ++i) {
        const std::string name = f_Palavra(names, i, ';');
        if (name.empty()) {
            continue;
        }
        // A new record per task keeps one task's values from carrying over into the next.
        t_CfgTarefaEspecifica task;
        config.p_CarregaConfiguracaoEspecifica(name, task);
        add_task(list, task);
    }
    return list.take();
}

} // namespace qorvex::agent
