#pragma once

// Error lines collected for the administrator's mail: the staging folder where they gather per
// day, kind and task, and the outbox they are moved to when their period is over.
//
// Files in staging are named "Erros_" + yyyymmdd + ("_" + kind short name + ("_" + file-safe
// task)) + ".txt". A line without a task ("Erros_yyyymmdd_Kind.txt") or without a kind
// ("Erros_yyyymmdd.txt") has no task part for the period masks to match, so besides them every
// move also takes such files of earlier days, which no one writes any longer, and the move at the
// end of a kind's activation takes that kind's file of today too. Otherwise those errors would
// stay in staging for ever and never be mailed.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "agent/core/config/general_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// The session kinds' short names in staging file names, all nine characters.
inline constexpr std::array<const char*, kSessionKinds> kNomeCurtoSessao = {
    "Downloads", "UploadsEs", "UpGeneric", "ComandosG",
    "DnloadsAv", "UploadsAv", "DnloadFtp", "UploadFtp"};

// v_PeriodMailErros: when collected errors are mailed.
inline constexpr int kMailPorTarefa = 0;
inline constexpr int kMailPorAtivacao = 1;
inline constexpr int kMailDiario = 2;

struct MailFolders {
    std::string outbox;  // data folder + "Email_Saida/"
    std::string staging; // outbox + "Temp/"
};
MailFolders mail_folders(const std::string& data_folder);

// Whether error lines of the kind are collected: mail on, and on for all kinds or for this one.
bool collects_mail_errors(const t_CfgMonGenerico& cfg, int v_IndTh);

// The staging file of a line of today (kind -1: no kind part; empty task: no task part).
std::string staging_file(const MailFolders& folders, TDateTime hoje, int v_IndTh,
                         const std::string& v_IdTarefa);

// The staging files (names only, sorted) that the move of this period, kind and task takes.
std::vector<std::string> files_to_move(const std::string& staging, int v_PeriodMailErros,
                                       int v_IndTh, const std::string& v_IdTarefa, TDateTime hoje);

// Moves the files from staging into the outbox, never over a file already there. A file whose
// name is taken in the outbox is logged and counted as moved (the one there goes first; this one
// follows with the next move). Returns how many counted as moved.
int move_to_outbox(const MailFolders& folders, const std::vector<std::string>& names,
                   const std::function<void(const std::string&)>& log_error);

// The outbox files the next mail carries (full paths, sorted).
std::vector<std::string> outbox_files(const std::string& outbox);

} // namespace qorvex::agent
