#pragma once

// What each key of the key tables is for, in the words of the reference pages (qorvex.ini(5),
// qorvex-task(5)), which are written from the tables and these texts at build time.

#include <string_view>

namespace qorvex::agent {

// The text of a row as its table spells it (section and key, "@" included); empty when none.
const char* key_description(std::string_view section, std::string_view key);

} // namespace qorvex::agent
