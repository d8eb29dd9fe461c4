#pragma once

#include <string>
#include <vector>

namespace qorvex {

// The program word of the "Exec" key of an installed desktop entry (such as
// "org.x.Viewer.desktop"), looked for in the applications folders of the XDG data folders the way
// xdg-open does (also as "vendor/app.desktop" for "vendor-app.desktop"). Empty when the entry or
// its key is missing.
std::string desktop_entry_program(const std::string& desktop_id);

// The first word of an "Exec" value: the entry's escapes (\s, \n, \t, \r, \\) undone, then its
// quoting read as a command line.
std::string exec_program_word(const std::string& exec_value);

// Every word of an "Exec" value, read the same way and with "%%" as "%"; empty when its
// quoting is unbalanced.
std::vector<std::string> exec_words(const std::string& exec_value);

// The "Exec" value that starts exactly these words: each word quoted, so blanks, quotes, "$" and
// backslashes reach the program as they are, "%" doubled so no field code is filled in, and the
// entry's own escapes applied on top.
std::string desktop_exec_value(const std::vector<std::string>& words);

} // namespace qorvex
