#pragma once

// The text of one INI file, parsed with the rules of the Windows profile-string functions the
// configuration files were born with, and written back without disturbing what it does not
// change. No file access: shared/ini.h reads and writes documents.
//
// Reading rules:
// - "[Name]" starts a section; text after the "]" is ignored; a "[" line without "]" is not a
//   header. Lines before the first header belong to no section.
// - "Key=Value" inside a section is a key; lines starting with ";" or "#" are comments; any other
//   line (no "=", an empty key) is kept but means nothing.
// - Section and key names compare without regard to letter case (Latin letters included, through
//   to_upper) after blanks around them are trimmed.
// - A value is the text after the first "=", blanks (spaces and tabs) trimmed, then one pair of
//   matching surrounding quotes (" or ') removed.
// - Of duplicate keys the first wins; a section written twice in the file reads as one, its
//   first block first.
//
// Writing rules: an existing key keeps its line and spelling and gets "Key=Value"; a new key goes
// after the last non-blank line of its section; a new section goes to the end of the file after a
// blank line. Every other byte (comments, unknown lines, blank lines, a UTF-8 byte-order mark, the
// ends of untouched lines, a missing end on the last line) stays as it was, so parse followed by
// serialize gives back the same bytes. New lines end as the file's first line does, or with CR LF
// in a file without line ends (the files are shared with programs that expect it).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qorvex {

class IniDocument {
public:
    IniDocument();
    static IniDocument parse(std::string_view text);
    std::string serialize() const;

    // The value of the key, nullopt when the section or the key is missing.
    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // The value, or the default when the key is missing. Values are read whole, however long:
    // the files' writers store them whole, and a cut copy would be saved back over the original.
    std::string read(std::string_view section, std::string_view key,
                     std::string_view default_value) const;

    bool has_section(std::string_view section) const;
    // Section names in file order, each once, as first spelled in the file.
    std::vector<std::string> section_names() const;
    // Key names of a section in file order, each once, as first spelled.
    std::vector<std::string> key_names(std::string_view section) const;

    // Sets the key, adding the section and the key as needed. False, with the document unchanged,
    // when the names or the value cannot be stored on one line: a line break anywhere, an empty
    // name, "]" in the section name, "=" in the key or a key starting with "[", ";" or "#".
    // Each refusal is counted in refused_writes().
    bool set(std::string_view section, std::string_view key, std::string_view value);
    // Remove every line of the key in the section, or every block of the section. True when
    // something was removed.
    bool erase_key(std::string_view section, std::string_view key);
    bool erase_section(std::string_view section);

    int refused_writes() const { return refused_writes_; }

private:
    enum class LineKind { other, header, key };
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\r\n", "\n", or empty for a last line without one
        LineKind kind = LineKind::other;
        std::string name; // the trimmed name as written (header or key)
    };
    struct Block {
        std::string folded;      // the section name folded for comparison
        std::vector<Line> lines; // lines[0] is the header, except in the first block
        std::unordered_map<std::string, std::size_t> first_key; // folded key -> line index
    };

    void add_line(std::string_view text, std::string_view end);
    void index_block(std::size_t block);
    void index_sections();
    const Line* find(std::string_view section, std::string_view key) const;
    Line* find(std::string_view section, std::string_view key);
    bool refuse();

    std::string bom_;
    std::string line_end_;
    std::vector<Block> blocks_; // blocks_[0] holds the lines before the first header
    std::unordered_map<std::string, std::vector<std::size_t>> by_section_; // folded -> blocks
    int refused_writes_ = 0;
};

} // namespace qorvex
