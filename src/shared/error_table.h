#pragma once

// Texts of the network service's result codes, written into logs and messages.

#include <string>

namespace qorvex {

// Number of codes with a text of their own: 0 (success) to 205.
inline constexpr int kQtdTextosErro = 206;

// The text of a result code; for a code outside the table, the code followed by
// " - Codigo de erro desconhecido (ou versão módulo cliente desatualizada)".
std::string f_TextoErro(int code);

} // namespace qorvex
