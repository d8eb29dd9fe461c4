/*
 * Names, selects and moves the files in which error lines wait to be mailed. Lines gather under
 * the name staging_file gives; files_to_move then picks the names whose period is over,
 * move_to_outbox renames them into the outbox, and outbox_files lists them for the mail. No state
 * is held in memory: day, kind and task are read from the file names alone, so the masks here and
 * the format in staging_file must change together.
 */
#include "agent/core/logging/mail_staging.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/durable_files.h"
#include "shared/datetime_text.h"
#include "shared/file_mask.h"
#include "shared/text.h"

namespace qorvex::agent {
namespace {

// One question mark per character: eight for the yyyymmdd of prefix_of_day, nine for a short name
// in kNomeCurtoSessao. A short name of another length would slip through the masks for any kind.
const std::string kData = "????????";
const std::string kQualquerTipo = "?????????";

std::string prefix_of_day(TDateTime dia) {
    return "Erros_" + format_date_time(dia, "yyyymmdd");
}

// The names in the folder that match any of the masks, sorted.
std::vector<std::string> matching(const std::string& folder,
                                  const std::vector<std::string>& masks) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (std::any_of(masks.begin(), masks.end(),
                        [&](const std::string& mask) { return matches_file_mask(name, mask); })) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Files without a task part: of one kind, of any kind, and without a kind.
std::string kind_file_mask(const std::string& kind) {
    return "Erros_" + kData + "_" + kind + ".txt";
}
// Must stay below kData: objects at this level are initialised in the order they are defined in
// the file.
const std::string kNoKindMask = "Erros_" + kData + ".txt";

} // namespace

MailFolders mail_folders(const std::string& data_folder) {
    MailFolders folders;
    // The names are appended directly, so data_folder must end with a separator.
    folders.outbox = data_folder + "Email_Saida/";
    folders.staging = folders.outbox + "Temp/";
    return folders;
}

bool collects_mail_errors(const t_CfgMonGenerico& cfg, int v_IndTh) {
    if (!cfg.v_EnvMailErros) {
        return false;
    }
    // The general switch also covers lines without a kind (-1), which the switch below would
    // refuse.
    if (cfg.v_SGeralMailErros) {
        return true;
    }
    // The numbers are the positions in kNomeCurtoSessao, so the two must keep the same order.
    switch (v_IndTh) {
    case 0:
        return cfg.v_SDnQuorvanelMailErros;
    case 1:
        return cfg.v_SUpQuorvanelMailErros;
    case 2:
        return cfg.v_SUpGenErros;
    case 3:
        return cfg.v_SComandosMailErros;
    case 4:
        return cfg.v_SDnAvulsosQuorvanelMailErros;
    case 5:
        return cfg.v_SUpAvulsosQuorvanelMailErros;
    case 6:
        return cfg.v_SDnFtpMailErros;
    case 7:
        return cfg.v_SUpFtpMailErros;
    default:
        return false;
    }
}

std::string staging_file(const MailFolders& folders, TDateTime hoje, int v_IndTh,
                         const std::string& v_IdTarefa) {
    std::string name = prefix_of_day(hoje);
    // The task is used only together with a valid kind. Kind 6 with a task gives
    // "Erros_yyyymmdd_DnloadFtp_task.txt"; kind -1 gives "Erros_yyyymmdd.txt" even when a task is
    // passed.
    if (v_IndTh >= 0 && v_IndTh < kSessionKinds) {
        name += std::string("_") + kNomeCurtoSessao[static_cast<std::size_t>(v_IndTh)];
        if (!v_IdTarefa.empty()) {
            name += "_" + f_NomeValido(v_IdTarefa);
        }
    }
    return folders.staging + name + ".txt";
}

std::vector<std::string> files_to_move(const std::string& staging, int v_PeriodMailErros,
                                       int v_IndTh, const std::string& v_IdTarefa, TDateTime hoje) {
    const bool has_kind = v_IndTh >= 0 && v_IndTh < kSessionKinds;
    const std::string kind = has_kind ? kNomeCurtoSessao[static_cast<std::size_t>(v_IndTh)] : "";
    std::vector<std::string> period_masks;
    // When no branch applies, for instance a move per task without a task, the list of masks stays
    // empty and matches nothing; only the leftovers of earlier days are taken then.
    if (v_PeriodMailErros == kMailPorTarefa && has_kind && !v_IdTarefa.empty()) {
        // The task must go through f_NomeValido as it does in staging_file, or the mask would miss
        // the file.
        period_masks.push_back("Erros_" + kData + "_" + kind + "_" + f_NomeValido(v_IdTarefa) +
                               ".txt");
    } else if (v_PeriodMailErros == kMailPorAtivacao && has_kind) {
        period_masks.push_back("Erros_" + kData + "_" + kind + "_*.txt");
        // The activation is over: its own session-level lines are complete.
        period_masks.push_back(kind_file_mask(kind));
    } else if (v_PeriodMailErros == kMailDiario) {
        period_masks.push_back("Erros_" + kData + "_" + kQualquerTipo + "_*.txt");
    }
    const std::string today = prefix_of_day(hoje);
    auto of_today = [&](const std::string& name) { return name.rfind(today, 0) == 0; };

    std::vector<std::string> names = matching(staging, period_masks);
    if (v_PeriodMailErros == kMailDiario) {
        // Today's files can still receive lines, so the daily move leaves them for a later day.
        names.erase(std::remove_if(names.begin(), names.end(), of_today), names.end());
    }
    for (const std::string& name :
         matching(staging, {kind_file_mask(kQualquerTipo), kNoKindMask})) {
        // A file can match both searches: at the end of an activation, the kind's file of an
        // earlier day is already in the list. Taken twice, it would fail on its second move,
        // having left staging with the first.
        if (!of_today(name) && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    // The leftovers were added at the end, so the list needs sorting again.
    std::sort(names.begin(), names.end());
    return names;
}

int move_to_outbox(const MailFolders& folders, const std::vector<std::string>& names,
                   const std::function<void(const std::string&)>& log_error) {
    int moved = 0;
    for (const std::string& name : names) {
        bool exists = false;
        // exists tells a name already taken in the outbox from other failures, which are logged,
        // not counted, and do not stop the loop.
        if (platform::rename_no_replace(folders.staging + name, folders.outbox + name, exists)) {
            ++moved;
        } else if (exists) {
            log_error("Nao moveu log de erros para e-mail: ja existe arquivo destino com mesmo "
                      "nome: " +
                      folders.outbox + name);
            ++moved;
        } else {
            log_error("Nao pode mover para caminho definitivo o log de erros para e-mail: " +
                      folders.outbox + name);
        }
    }
    return moved;
}

std::vector<std::string> outbox_files(const std::string& outbox) {
    std::vector<std::string> files;
    // The three masks cover the three name forms: with a task, with only a kind, and with neither.
    // Files named otherwise stay in the outbox unmailed, and a name is listed once even if several
    // masks fit.
    for (const std::string& name :
         matching(outbox, {"Erros_" + kData + "_" + kQualquerTipo + "_*.txt",
                           kind_file_mask(kQualquerTipo), kNoKindMask})) {
        files.push_back(outbox + name);
    }
    return files;
}

} // namespace qorvex::agent
