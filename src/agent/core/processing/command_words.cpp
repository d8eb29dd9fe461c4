/*
 * Turns a command line into filled argument words and, for messages, words back into one line.
 * Cutting comes before filling, so a value with blanks stays inside its word. The status file is
 * looked for in the unfilled words for the same reason: only the written command can name it.
 */
#include "agent/core/processing/command_words.h"

#include "platform/command_line.h"
#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

constexpr std::string_view kMarcaStatus = "/R:";

bool needs_quotes(std::string_view word) {
    // An empty word needs quotes too, or it would vanish from the line.
    return word.empty() || word.find_first_of(" \t\n\r\"'\\") != std::string_view::npos;
}

} // namespace

ResolvedCommand resolve_command(std::string_view command, const std::vector<MacroValue>& values) {
    ResolvedCommand result;
    platform::SplitCommandLine split = platform::split_command_line(command);
    if (!split.ok) {
        result.error = split.error;
        return result;
    }
    bool status_found = false;
    for (const std::string& word : split.words) {
        if (!status_found) {
            const std::size_t at = to_upper(word).find(kMarcaStatus);
            if (at != std::string::npos) {
                // Set even when nothing follows the mark, so a later "/R:" word is not considered.
                // With "[ISN]" worth 7, "/R:st[ISN].txt" gives the status file "st7.txt".
                status_found = true;
                result.status_file =
                    replace_macros(std::string_view(word).substr(at + kMarcaStatus.size()), values);
            }
        }
        result.words.push_back(replace_macros(word, values));
    }
    // A line that splits without error but holds no word is still a failure.
    result.ok = !result.words.empty();
    if (!result.ok) {
        result.error = "linha de comando vazia";
    }
    return result;
}

std::string command_text(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        // Works for an empty first word as well, because that one has already added its two
        // quotes.
        if (!text.empty()) {
            text += ' ';
        }
        if (!needs_quotes(word)) {
            text += word;
            continue;
        }
        text += '"';
        for (const char c : word) {
            // Inside quotes both characters get a backslash: the word a "b is shown as "a \"b".
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    return text;
}

} // namespace qorvex::agent
