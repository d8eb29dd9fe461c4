// qorvex-keyref: the reference pages of the agent's two kinds of file, written from the key
// tables the agent loads them with, so a key cannot be added or change its default without its
// page following. Usage: qorvex-keyref OUTPUT_FOLDER VERSION
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "agent/core/config/key_catalog.h"

namespace {

using qorvex::agent::CatalogKey;
using qorvex::agent::ConfigFileKind;
using qorvex::agent::ReadRule;

// Text for roff: backslashes and minus signs escaped, every other non-ASCII character as a
// Unicode escape (the pages are read in any locale), a leading control character disarmed.
std::string roff(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The lead byte tells how many continuation bytes follow, and the mask keeps its
            // payload bits. For "é" (C3 A9), extra is 1 and the mask 0x1F, so code starts at 3,
            // and (3 << 6) | 0x29 gives E9, written as \[u00E9]. The text is taken to be UTF-8.
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            unsigned code = c & (0x3F >> extra);
            // Advancing i here consumes the continuation bytes, so the outer loop resumes at the
            // next character. The size test stops a sequence cut off at the end of the text from
            // reading past it.
            while (extra-- > 0 && i + 1 < text.size()) {
                code = (code << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            }
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\[u%04X]", code);
            out += buffer;
        }
    }
    // At the start of a line roff takes a dot or an apostrophe as the start of a request and would
    // swallow the text. The zero-width \& in front prevents that and prints nothing.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Returns plain text that write_page passes through roff(), so the backslash in the Escaped
// wording must not be escaped for roff here as well.
std::string read_as(const CatalogKey& entry) {
    // A key with a list of values is described by its range whatever its rule: enum_count 3 gives
    // "0 to 2".
    if (entry.enum_count > 0) {
        return "integer, one of 0 to " + std::to_string(entry.enum_count - 1) +
               " (any other value is taken as the default)";
    }
    switch (entry.rule) {
    case ReadRule::Text:
        return "text";
    case ReadRule::EqualsSim:
        return "yes or no: yes only when the value is SIM, in any letter case";
    case ReadRule::Truthy:
        return "yes or no: yes for SIM, YES, TRUE, S, Y, 1 and the like";
    case ReadRule::Integer:
        return "integer (32 bits); an unreadable value takes the default";
    case ReadRule::Integer64:
        return "integer (64 bits); an unreadable value takes the default";
    case ReadRule::StrictInteger:
        return "integer; an unreadable value stops the load of the file";
    case ReadRule::Byte:
        return "integer, 0 to 255";
    case ReadRule::Password:
        return "password, stored coded (a plain one is accepted)";
    case ReadRule::Escaped:
        return "text, control characters written as \\#nnn";
    case ReadRule::DayNumber:
        return "day number (days since 30/12/1899; the fraction is the time of day)";
    case ReadRule::DateText:
        return "date, dd/mm/yyyy";
    case ReadRule::TimeText:
        return "time, hh:nn:ss";
    case ReadRule::SslVersions:
        return "list of TLS version names";
    case ReadRule::MigratedFlag:
        return "1 (migrated) or 0";
    case ReadRule::WrittenOnly:
        return "written by the programs, never read";
    case ReadRule::ReadOnly:
        return "read only as the default of other keys, never written";
    }
    // Reached only by a rule without a case above. Leaving out a default label lets compilers that
    // check enum switches report a newly added rule.
    return "text";
}

struct Page {
    const char* name;
    const char* title;
    ConfigFileKind kind;
    const char* summary;
    const char* description;
};

void write_page(std::ostream& out, const Page& page, const std::string& version) {
    out << ".TH " << roff(page.title) << " 5 \"\" \"Qorvex " << version << "\" \"File Formats\"\n"
        << ".SH NAME\n"
        << roff(page.name) << " \\- " << roff(page.summary) << "\n"
        << ".SH DESCRIPTION\n"
        << page.description << ".PP\n"
        << "Section and key names are compared without letter case. A key that is not listed "
           "here is not read: the agent takes the default in its place.\n"
           "Run\n.B qorvex \\-\\-check\nto find such keys, unreadable values and values out "
           "of their list.\n"
        << ".PP\n"
        << "Keys marked\n.I old layout\nare read only from a file without\n"
           ".BR \"[Migrado] CfgProcAdic12.2=1\" ;\n"
           "keys marked\n.I new layout\nonly from a file with it: without the mark the new "
           "keys are ignored.\n"
           "The configuration program writes the new layout and the mark.\n"
        << ".SH KEYS\n";
    // TAREFA stands in for the task key wherever the catalog uses that key as a name. The page
    // descriptions explain the same word to the reader, so both must change together.
    const std::vector<CatalogKey> entries = qorvex::agent::catalog_keys(page.kind, "TAREFA");
    // A vector keeps the sections in the order the catalog first names them, where a set would
    // sort them. Entries in the order A, B, A give the headings A, B, and the loop below gathers
    // both groups of A under one heading.
    std::vector<std::string> sections;
    for (const CatalogKey& entry : entries) {
        bool seen = false;
        for (const std::string& s : sections) {
            seen = seen || s == entry.section;
        }
        if (!seen) {
            sections.push_back(entry.section);
        }
    }
    for (const std::string& section : sections) {
        out << ".SS [" << roff(section) << "]\n";
        std::set<std::string> shown;
        for (const CatalogKey& entry : entries) {
            // The section is compared first, so keys of other sections never enter the set. A key
            // repeated within a section is shown once, with the default and layout marks of its
            // first entry. The set starts empty for each section, so the same key name can appear
            // under several.
            if (entry.section != section || !shown.insert(entry.key).second) {
                continue;
            }
            out << ".TP\n.B " << roff(entry.key) << "\n";
            // The full stop is added here, so catalog descriptions should come without one. The
            // .br puts the "Read as" text on a line of its own within the item.
            if (!entry.description.empty()) {
                out << roff(entry.description) << ".\n.br\n";
            }
            out << "Read as: " << roff(read_as(entry)) << ". Default: ";
            // Tested before the default text, so whatever def holds is not shown for a computed
            // key.
            if (entry.computed) {
                out << "computed when the file has none";
            } else if (entry.def.empty()) {
                out << "empty";
            } else {
                // The quote escapes stay outside roff(), which would turn their backslashes into
                // printed ones.
                out << "\\(lq" << roff(entry.def) << "\\(rq";
            }
            out << ".";
            // The two marks are independent: a key may carry both, one or neither.
            if (entry.old_layout) {
                out << " Old layout.";
            }
            if (entry.new_layout) {
                out << " New layout.";
            }
            out << "\n";
        }
    }
    out << ".SH SEE ALSO\n"
        << ".BR qorvex (8),\n"
        << (page.kind == ConfigFileKind::general ? ".BR qorvex\\-task (5)\n"
                                                 : ".BR qorvex.ini (5)\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qorvex-keyref OUTPUT_FOLDER VERSION\n";
        return 2;
    }
    const std::string folder = argv[1];
    const Page pages[] = {
        {"qorvex.ini", "QORVEX.INI", ConfigFileKind::general,
         "general configuration file of the Qorvex agent",
         ".B Qorvex.ini\n"
         "in the data folder (/var/lib/quorvanel/ for root) holds what every task shares: the "
         "logon on the network service, the session kinds and their activation windows, the logs, "
         "the default FTP connection and the error mail.\n"
         "The agent reads it again every 9 seconds and at each activation.\n"
         "The file and its folder must not be writable by another user.\n"
         "Where a key is stored under the task key, the pages show it as TAREFA.\n"},
        {"qorvex-task", "QORVEX-TASK", ConfigFileKind::task, "task file of the Qorvex agent",
         ".B Qorvex.tsk/\\fItask\\fB.ini\n"
         "beside Qorvex.ini, one per task (the task key is the file name), says what the task "
         "sends and receives, where, when and what happens to each file after.\n"
         "The FTP keys are read from the task file when [FTPMainframe] QualConfigFtp is not 0, "
         "otherwise from Qorvex.ini.\n"
         "The key shown as TAREFA is the task's own key.\n"
         "Worked examples are in /usr/share/doc/qorvex/examples/.\n"},
    };
    for (const Page& page : pages) {
        const std::string path = folder + "/" + page.name + ".5";
        std::ofstream out(path);
        write_page(out, page, argv[2]);
        // Closing flushes the buffer, so a full disk may show only now, as a failed stream state.
        // A file that could not be opened leaves the same state, so the one test below covers
        // both. The folder is not created here and must already exist.
        out.close();
        if (!out) {
            std::cerr << "qorvex-keyref: cannot write " << path << "\n";
            // Stops at the first failure, and a page written before it stays in the folder. Status
            // 1 means a write failed, 2 a wrong number of arguments.
            return 1;
        }
    }
    return 0;
}
