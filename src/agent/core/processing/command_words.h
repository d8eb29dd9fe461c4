#pragma once

// A command line of an additional program, ready to start: cut into words first, then each word
// filled with the macros, so no value can add an argument or shell syntax (no shell runs it).
// Each word is a text of its own for the macros, so a "]" that ends a word stays.

#include <string>
#include <string_view>
#include <vector>

#include "agent/core/processing/macro_resolver.h"

namespace qorvex::agent {

struct ResolvedCommand {
    bool ok = false;
    std::string error; // when !ok: why the line could not be cut into words
    std::vector<std::string> words;
    // The status file named by the first word that holds "/R:" (letter case ignored), as the
    // operator wrote it: what follows "/R:" in that word, filled with the macros. A "/R:" that a
    // macro value brings in names nothing. Empty when there is none.
    std::string status_file;
};

ResolvedCommand resolve_command(std::string_view command, const std::vector<MacroValue>& values);

// The words as one line for messages, quoted where a word holds blanks or quotes, so the text
// reads back into the same words.
std::string command_text(const std::vector<std::string>& words);

} // namespace qorvex::agent
