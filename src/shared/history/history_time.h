#pragma once

// Moments as an operator writes them on a command line or in a form, and as the history shows
// them: local time, the machine's time zone.

#include <cstdint>
#include <optional>
#include <string>

namespace qorvex::history {

// "yyyy-mm-dd" or "dd/mm/yyyy" (midnight), either followed by " hh:mm" or " hh:mm:ss" (or "T"
// in place of the blank), "today"/"hoje" and "yesterday"/"ontem" (their midnight), "now"/"agora",
// or an amount before now: "90m", "2h", "3d". As ms since the Unix epoch; nullopt when the text
// is none of these or names no real date.
std::optional<std::int64_t> parse_when(const std::string& text, std::int64_t now_ms);

// "dd/mm/yyyy hh:nn:ss", as the log lines write it.
std::string local_time_text(std::int64_t time_ms);
// "yyyy-mm-ddThh:nn:ss.zzz+hh:mm", for machines.
std::string local_time_iso(std::int64_t time_ms);

} // namespace qorvex::history
