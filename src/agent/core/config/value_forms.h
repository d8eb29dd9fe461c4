#pragma once

// How single configuration values are read from and written to the INI files: the two Boolean
// tests, integers with fall-backs, activation-window cells and the TLS version list.

#include <cstdint>
#include <optional>
#include <string>

#include "agent/core/config/general_types.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// "= SIM": true only when the value in upper case is exactly "SIM".
bool equals_sim(const std::string& value);

// "SIM"/"NÃO", the upper-case Boolean form some keys are written in.
std::string sim_nao_upper(bool value);

// A decimal integer that fits 32 bits; nothing otherwise.
std::optional<int> parse_int32(const std::string& text);
// The integer, or def when the text is not an integer.
int int_or(const std::string& text, int def);

// A number with "," as the separator, written so that reading it gives back the same double
// (15 significant digits when they suffice, else 17).
std::string format_real(double value);

// An activation-window cell "Sim,0,59,0": active flag, first minute, last minute, interval.
// Missing or unreadable fields take 0, 59 and 0.
t_JanHora parse_window_cell(const std::string& text);
std::string format_window_cell(const t_JanHora& cell);
// The value a missing cell stands for.
inline constexpr const char* kCelulaPadrao = "Sim,0,59,0";

// "SSLVersions": comma-separated member names, letter case ignored, unknown names skipped.
T_SSLVersions parse_ssl_versions(const std::string& text);
std::string format_ssl_versions(T_SSLVersions set);

} // namespace qorvex::agent

namespace qorvex::agent {

// Dates and times kept as text in the task file: "dd/mm/yyyy" and "hh:nn:ss".
std::optional<TDateTime> parse_date_text(const std::string& text);
std::optional<TDateTime> parse_time_text(const std::string& text);
std::string format_date_text(TDateTime value);
std::string format_time_text(TDateTime value);

} // namespace qorvex::agent
