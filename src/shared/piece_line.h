#pragma once

// One line of a session's published pieces, cut by its fixed positions: the date and time in the
// first 19 characters, "[" at the 23rd, the task up to the first "]", then the message.

#include <string_view>

namespace qorvex {

struct LinhaEvento {
    bool estruturada = false;
    bool progresso = false;
    std::string_view data;     // first 19 characters, structured lines only
    std::string_view tarefa;   // empty for session-wide and unstructured lines
    std::string_view mensagem; // starts with the blank after "]"; the whole line when unstructured
};

// line without its line end.
LinhaEvento f_AnalisaLinha(std::string_view linha);

// The progress marker's length: what a progress line loses at its end for the status bars.
inline constexpr std::size_t kTamanhoMarcaProgresso = 13;

} // namespace qorvex
