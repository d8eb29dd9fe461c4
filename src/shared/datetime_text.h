#pragma once

// Dates and times as text: the "dd/mm/yyyy hh:nn:ss" form of logs and files, day numbers, and
// the date and time routines of the programs.

#include <optional>
#include <string>
#include <string_view>

#include "shared/datetime.h"

namespace qorvex {

// The standard date and time form of logs and files.
inline constexpr std::string_view kFormatoDataHora = "dd/mm/yyyy hh:nn:ss";

// Writes a date and time by a pattern: "dd" day, "mm" month, "yyyy" or "yy" year, "hh" hour, "nn"
// minute, "ss" second, "zzz" millisecond, each with leading zeros; single letters "d", "m",
// "h", "n", "s", "z" write the number without them. Letters are read in either case, and "m" or
// "mm" right after an hour means minutes ("hh:mm:ss"). Any other character is copied.
std::string format_date_time(TDateTime value, std::string_view pattern);

// Reads "d/m/yyyy", optionally followed by a blank and "h:n", "h:n:s" or "h:n:s.zzz", or such a
// time alone (the date is then 30/12/1899). Day and month take one or two digits; a two-digit year
// means 1950 to 2049. Blanks around the text are ignored. Nothing when the text is not in that
// form or names a date or time that does not exist.
std::optional<TDateTime> parse_date_time(std::string_view text);

// A day number as text, with "," as the decimal separator ("45306,5").
std::string day_number_text(TDateTime value);
// A day number written with "," or ".".
std::optional<TDateTime> parse_day_number(std::string_view text);

// Today: 1 "dd/mm/yy", 2 "ddmmyy", 3 "yymmdd", 4 "ddmmyyyy", any other number "dd/mm/yyyy".
std::string f_DataHoje(int format);
// Now: 1 "hh:mm:ss", 2 "hhmmss", any other number "hh:mm".
std::string f_HoraAgora(int format);

int f_Ano(TDateTime value);
int f_Mes(TDateTime value);
int f_Dia(TDateTime value);

// Reads "dd/mm/yyyy hh:nn:ss" by fixed positions (day 1-2, month 4-5, year 7-10, hour 12-13,
// minute 15-16, second 18-19). A date part that is missing or not a number takes today's, a time
// part 0. A date or time that does not exist gives 0.
TDateTime f_TextoParaDataHora(std::string_view text);

} // namespace qorvex
