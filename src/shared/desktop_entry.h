#pragma once

#include <string>

namespace qorvex {

// The program word of the "Exec" key of an installed desktop entry (such as
// "org.x.Viewer.desktop"), looked for in the applications folders of the XDG data folders the way
// xdg-open does (also as "vendor/app.desktop" for "vendor-app.desktop"). Empty when the entry or
// its key is missing.
std::string desktop_entry_program(const std::string& desktop_id);

// The first word of an "Exec" value: the entry's escapes (\s, \n, \t, \r, \\) undone, then its
// quoting read as a command line.
std::string exec_program_word(const std::string& exec_value);

} // namespace qorvex
