/*
 * Finds the program behind an installed desktop entry and converts between "Exec" values and lists
 * of words. Reading undoes the layers in a fixed order: first the entry's string escapes, then the
 * command line quoting, and for exec_words the doubled "%" last. desktop_exec_value applies the
 * same layers the other way round, so a change to one side needs the matching change to the other.
 */
#include "shared/desktop_entry.h"

#include <fstream>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/sysinfo.h"

namespace qorvex {
namespace {

// Carriage returns are cut as well, since getline leaves them at the end of lines in files with CR
// LF line ends.
std::string trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Works in one pass, so a backslash produced from a pair is not read again: two backslashes and
// "n" give a backslash and "n", not a line break. A lone backslash at the end is kept.
std::string unescape_value(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            // "\\\\" in the file is one backslash for the Exec quoting that follows.
            out.push_back('\\');
            break;
        default:
            // An unknown escape keeps its backslash, because it may belong to the quoting that the
            // command line splitter reads next.
            out.push_back('\\');
            out.push_back(next);
            break;
        }
    }
    return out;
}

// Returns the raw value of the first "Exec" key in the main group. Other groups can have an "Exec"
// of their own, so each header line switches in_entry on or off. A file that cannot be opened
// yields no lines and gives an empty result, the same as a missing key.
std::string exec_value(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    bool in_entry = false;
    while (std::getline(in, line)) {
        const std::string text = trim(line);
        if (!text.empty() && text.front() == '[') {
            in_entry = text == "[Desktop Entry]";
            continue;
        }
        if (!in_entry) {
            continue;
        }
        // Splits at the first "=" only, so any "=" inside the command stays in the value.
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos && trim(text.substr(0, equals)) == "Exec") {
            return trim(text.substr(equals + 1));
        }
    }
    return {};
}

} // namespace

std::string exec_program_word(const std::string& value) {
    const std::string unescaped = unescape_value(value);
    const platform::SplitCommandLine split = platform::split_command_line(unescaped);
    if (split.ok) {
        return split.words.empty() ? std::string() : split.words.front();
    }
    // With unbalanced quoting the text up to the first blank still serves as the program word;
    // exec_words gives up in that case.
    return unescaped.substr(0, unescaped.find_first_of(" \t"));
}

std::vector<std::string> exec_words(const std::string& value) {
    platform::SplitCommandLine split = platform::split_command_line(unescape_value(value));
    if (!split.ok) {
        return {};
    }
    for (std::string& word : split.words) {
        // Searching on from at + 1 keeps the remaining "%" from pairing again: "%%%%" becomes
        // "%%", not "%". Single field codes such as "%f" stay in the word.
        for (std::size_t at = word.find("%%"); at != std::string::npos;
             at = word.find("%%", at + 1)) {
            word.erase(at, 1);
        }
    }
    return std::move(split.words);
}

std::string desktop_exec_value(const std::vector<std::string>& words) {
    std::string value;
    for (const std::string& word : words) {
        if (!value.empty()) {
            value += ' ';
        }
        // Quotes go around every word, so an empty one survives as a pair of quotes instead of
        // vanishing.
        std::string quoted = "\"";
        for (const char c : word) {
            // These four are special inside double quotes. A backslash is doubled here and again
            // by the escapes below, so one in a word ends up as four in the value.
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                quoted += '\\';
            }
            quoted += c == '%' ? std::string("%%") : std::string(1, c);
        }
        quoted += '"';
        // The entry's string escapes come last: the reader undoes them first.
        for (const char c : quoted) {
            switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
            }
        }
    }
    return value;
}

std::string desktop_entry_program(const std::string& desktop_id) {
    // An id is a file name; one that would lead out of the applications folders is not an id.
    if (desktop_id.empty() || desktop_id.find('/') != std::string::npos ||
        desktop_id.front() == '.') {
        return {};
    }
    std::vector<std::string> names{desktop_id};
    const std::size_t dash = desktop_id.find('-');
    // Only the first dash becomes a folder: "kde-foo-bar.desktop" is also tried as
    // "kde/foo-bar.desktop".
    if (dash != std::string::npos) {
        names.push_back(desktop_id.substr(0, dash) + "/" + desktop_id.substr(dash + 1));
    }
    std::vector<std::string> folders;
    // The user's own data folder comes first, so an entry there wins over a system one of the same
    // id.
    const std::string home = platform::xdg_data_home();
    if (!home.empty()) {
        folders.push_back(home);
    }
    for (const std::string& folder : platform::xdg_data_dirs()) {
        folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        for (const std::string& name : names) {
            const std::string value = exec_value(folder + "/applications/" + name);
            // An entry without a usable "Exec" does not end the search; the next name or folder is
            // tried.
            if (!value.empty()) {
                return exec_program_word(value);
            }
        }
    }
    return {};
}

} // namespace qorvex
