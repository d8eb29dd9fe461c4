#pragma once

// The agent's log files: lines with the date and time in front, appended to the file, to a daily
// copy below the file's folder, or both. Logging never fails its caller: a line that cannot be
// written goes to the system log instead.

#include <string>
#include <string_view>

#include "shared/datetime.h"

namespace qorvex::agent {

// v_FormaGeracaoLog: where p_Log writes a line. Any other value writes nowhere.
inline constexpr int kLogSoDiario = 0;  // only the daily copy
inline constexpr int kLogSoArquivo = 1; // only the named file
inline constexpr int kLogAmbos = 2;     // both

// The message on one line: every character below code 32 becomes "|".
std::string one_line(std::string_view mensagem);

// The daily copy of a log file: the file's folder + "yyyy/mm/dd" of the day + "/" + its name.
std::string daily_log_file(const std::string& arquivo, TDateTime dia);

// Appends "dd/mm/yyyy hh:nn:ss : " + the message on one line, where the mode says, creating the
// folders on the way. Each line that cannot be written leaves one entry in the system log, or on
// standard error where no system log listens.
void p_Log(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog);

// p_Log for a line that must not be lost (the outcome of a transfer, written before the file is
// moved): each copy is on the disk before it returns. True when one copy at least took it (or the
// mode writes nowhere); false when none did, the line then being in the system log, or on
// standard error where no system log listens.
bool f_LogDuravel(const std::string& arquivo, const std::string& mensagem, int v_FormaGeracaoLog);

} // namespace qorvex::agent
