#pragma once

// Fields of a delimited text, as the configuration keeps lists ("Sim,0,59,0", "a.txt;b.txt").

#include <string>
#include <string_view>

namespace qorvex {

// The n-th field (1-based) of the text split at the separator. Separators at the very start are
// skipped; with the blank as separator a run of blanks counts as one separator, with any other
// separator two in a row delimit an empty field. Empty when there are fewer fields or n < 1.
std::string f_Palavra(std::string_view text, int n, char separator);

// With the blank: the number of fields f_Palavra returns before the first empty one. With any
// other separator: 0 for a text of blanks only (or empty), else 1 + the number of separators.
int f_QtdPalavras(std::string_view text, char separator);

// Index (1-based) of the first of those f_QtdPalavras fields equal to value, 0 when none.
int f_IndPalavra(std::string_view text, std::string_view value, char separator);

} // namespace qorvex
