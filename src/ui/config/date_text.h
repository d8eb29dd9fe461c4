#pragma once

// The date texts of the receive filter, which the agent reads back as "dd/mm/yyyy".

#include <optional>
#include <string>

#include "shared/datetime.h"

namespace qorvex::ui {

// A date typed as "d/m/y" in its standard form "dd/mm/yyyy". A year of one or two digits is
// completed to 2000-2049 (below 50) or 1950-1999; a year typed with more digits stays as typed,
// so a date from 2050 on is never turned into one a century earlier. Nothing when the text is not
// such a date or names a day that does not exist.
std::optional<std::string> completed_date_text(const std::string& text);

// "dd/mm/yyyy" of a day number.
std::string date_text(TDateTime value);

} // namespace qorvex::ui
