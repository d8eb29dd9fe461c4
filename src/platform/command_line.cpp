#include "platform/command_line.h"

namespace qorvex::platform {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters a backslash escapes inside double quotes; before any other character the backslash
// stays, as the shell does.
bool escapable_in_double_quotes(char c) {
    return c == '"' || c == '\\' || c == '$' || c == '`' || c == '\n';
}

SplitCommandLine failure(std::string text, std::size_t index) {
    SplitCommandLine result;
    result.error = text + " (coluna " + std::to_string(index + 1) + ")";
    return result;
}

} // namespace

SplitCommandLine split_command_line(std::string_view line) {
    SplitCommandLine result;
    std::string word;
    // A word exists once any of its characters or quotes is seen, so "" and '' give empty words.
    bool in_word = false;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        if (is_blank(c)) {
            if (in_word) {
                result.words.push_back(word);
                word.clear();
                in_word = false;
            }
            ++i;
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return failure("Aspas simples sem fechamento na linha de comando", i);
            }
            word.append(line.substr(i + 1, close - i - 1));
            in_word = true;
            i = close + 1;
        } else if (c == '"') {
            const std::size_t open = i;
            ++i;
            while (i < n && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < n && escapable_in_double_quotes(line[i + 1])) {
                    if (line[i + 1] != '\n') {
                        word.push_back(line[i + 1]);
                    }
                    i += 2;
                } else {
                    word.push_back(line[i]);
                    ++i;
                }
            }
            if (i >= n) {
                return failure("Aspas duplas sem fechamento na linha de comando", open);
            }
            in_word = true;
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                // Nothing left to escape: kept as a character, as bash does.
                word.push_back('\\');
                in_word = true;
                break;
            }
            // A backslash-newline joins two lines and adds nothing.
            if (line[i + 1] != '\n') {
                word.push_back(line[i + 1]);
                in_word = true;
            }
            i += 2;
        } else {
            word.push_back(c);
            in_word = true;
            ++i;
        }
    }
    if (in_word) {
        result.words.push_back(word);
    }
    result.ok = true;
    return result;
}

} // namespace qorvex::platform
