/*
 * Splits INI text into blocks of lines, one block per header plus a first one for what precedes
 * any header, and joins the same lines again in serialize. Each line keeps its own text and end,
 * so an edit touches only its own lines. Lookups use two indexes: by_section_ gives the blocks of
 * a folded name in file order, and first_key gives a line within a block. Both hold positions, so
 * code that inserts or removes lines or blocks must keep them in step.
 */
#include "shared/ini_document.h"

#include <unordered_set>
#include <utility>

#include "shared/text_case.h"

namespace qorvex {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Names compare in upper case, Latin letters included.
std::string fold(std::string_view name) {
    return to_upper(trim(name));
}

std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// Block 0 exists from the start, so blocks_.back() is valid even for an empty document.
IniDocument::IniDocument() : line_end_("\r\n"), blocks_(1) {}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, kBom.size()) == kBom) {
        doc.bom_ = kBom;
        text.remove_prefix(kBom.size());
    }
    bool end_seen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto newline = text.find('\n', pos);
        if (newline == std::string_view::npos) {
            doc.add_line(text.substr(pos), {});
            break;
        }
        // For "a=1\r\nb=2" the first newline is at 4, text[3] is a carriage return and 4 - 0 - 1 =
        // 3 characters are kept; b=2 is then added with an empty end. The test newline > pos keeps
        // an empty line from looking at a character before its own start.
        const bool crlf = newline > pos && text[newline - 1] == '\r';
        const std::string_view end = crlf ? "\r\n" : "\n";
        if (!end_seen) {
            doc.line_end_ = end;
            end_seen = true;
        }
        doc.add_line(text.substr(pos, newline - pos - (crlf ? 1 : 0)), end);
        pos = newline + 1;
    }
    return doc;
}

void IniDocument::add_line(std::string_view text, std::string_view end) {
    Line line{std::string(text), std::string(end), LineKind::other, {}};
    const std::string_view body = trim(text);
    if (!body.empty() && body.front() == '[') {
        const auto close = body.find(']');
        // Without a "]" the line stays LineKind::other and does not reach the key test, so "[a=b"
        // is no key.
        if (close != std::string_view::npos) {
            line.kind = LineKind::header;
            line.name = trim(body.substr(1, close - 1));
            Block block;
            block.folded = fold(line.name);
            block.lines.push_back(std::move(line));
            // The block is pushed just after this, so the present size is the position it will
            // have.
            by_section_[block.folded].push_back(blocks_.size());
            blocks_.push_back(std::move(block));
            return;
        }
    } else if (!body.empty() && body.front() != ';' && body.front() != '#') {
        const auto equals = body.find('=');
        if (equals != std::string_view::npos && !trim(body.substr(0, equals)).empty()) {
            line.kind = LineKind::key;
            line.name = trim(body.substr(0, equals));
        }
    }
    Block& block = blocks_.back();
    if (line.kind == LineKind::key) {
        block.first_key.emplace(fold(line.name), block.lines.size());
    }
    block.lines.push_back(std::move(line));
}

std::string IniDocument::serialize() const {
    std::string out = bom_;
    // Example: when B=2 is set in "[S]\nA=1", the line A=1 still has an empty end, so line_end_ is
    // written before B=2.
    bool end_missing = false;
    for (const Block& block : blocks_) {
        for (const Line& line : block.lines) {
            // Only the last line of a file can lack its end; one that had lines added after it
            // gets the file's usual end.
            if (end_missing) {
                out += line_end_;
            }
            out += line.text;
            out += line.end;
            end_missing = line.end.empty();
        }
    }
    return out;
}

// Needed after lines are removed from a block, since the lines behind them move up.
void IniDocument::index_block(std::size_t block) {
    Block& b = blocks_[block];
    b.first_key.clear();
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
        if (b.lines[i].kind == LineKind::key) {
            b.first_key.emplace(fold(b.lines[i].name), i);
        }
    }
}

void IniDocument::index_sections() {
    by_section_.clear();
    // Starts at 1: the lines of block 0 belong to no section, so its keys cannot be found by name.
    for (std::size_t i = 1; i < blocks_.size(); ++i) {
        by_section_[blocks_[i].folded].push_back(i);
    }
}

const IniDocument::Line* IniDocument::find(std::string_view section, std::string_view key) const {
    const auto blocks = by_section_.find(fold(section));
    if (blocks == by_section_.end()) {
        return nullptr;
    }
    const std::string folded_key = fold(key);
    // With the blocks [S] A=1, [T] and [S] A=2 B=3, a search for A stops at the first block and B
    // is found in the third.
    for (const std::size_t b : blocks->second) {
        const auto hit = blocks_[b].first_key.find(folded_key);
        if (hit != blocks_[b].first_key.end()) {
            return &blocks_[b].lines[hit->second];
        }
    }
    return nullptr;
}

IniDocument::Line* IniDocument::find(std::string_view section, std::string_view key) {
    return const_cast<Line*>(std::as_const(*this).find(section, key));
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
    const Line* line = find(section, key);
    if (line == nullptr) {
        return std::nullopt;
    }
    const std::string_view text = line->text;
    // A line of kind key has an "=", so the search for it succeeds. From Path = "a=b" the text
    // after the first "=" is trimmed to "a=b" with its quotes, then unquoted to a=b.
    return std::string(unquote(trim(text.substr(text.find('=') + 1))));
}

std::string IniDocument::read(std::string_view section, std::string_view key,
                              std::string_view default_value) const {
    auto value = get(section, key);
    return value ? std::move(*value) : std::string(default_value);
}

bool IniDocument::has_section(std::string_view section) const {
    return by_section_.count(fold(section)) != 0;
}

std::vector<std::string> IniDocument::section_names() const {
    std::vector<std::string> names;
    for (std::size_t i = 1; i < blocks_.size(); ++i) {
        // A repeated section is listed only at its first block; at() finds an entry because every
        // block from 1 on is indexed.
        if (by_section_.at(blocks_[i].folded).front() == i) {
            names.push_back(blocks_[i].lines.front().name);
        }
    }
    return names;
}

std::vector<std::string> IniDocument::key_names(std::string_view section) const {
    std::vector<std::string> names;
    const auto blocks = by_section_.find(fold(section));
    if (blocks == by_section_.end()) {
        return names;
    }
    std::unordered_set<std::string> seen;
    for (const std::size_t b : blocks->second) {
        for (const Line& line : blocks_[b].lines) {
            if (line.kind == LineKind::key && seen.insert(fold(line.name)).second) {
                names.push_back(line.name);
            }
        }
    }
    return names;
}

bool IniDocument::refuse() {
    ++refused_writes_;
    return false;
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view section_name = trim(section);
    const std::string_view key_name = trim(key);
    // Line breaks are looked for in the untrimmed arguments, as trim removes only spaces and tabs.
    // Testing key_name for empty first also makes its front() valid further down.
    if (section_name.empty() || has_line_break(section) ||
        section_name.find(']') != std::string_view::npos) {
        return refuse();
    }
    if (key_name.empty() || has_line_break(key) || key_name.find('=') != std::string_view::npos ||
        std::string_view("[;#").find(key_name.front()) != std::string_view::npos ||
        has_line_break(value)) {
        return refuse();
    }

    if (Line* line = find(section, key)) {
        // Name and position stay, so no index changes, but blanks and quotes around the old value
        // go: Port = "80" set to 81 becomes Port=81.
        line->text = line->name;
        line->text += '=';
        line->text += value;
        return true;
    }

    const std::string folded = fold(section_name);
    const auto blocks = by_section_.find(folded);
    std::size_t target = 0;
    if (blocks != by_section_.end()) {
        target = blocks->second.front();
    } else {
        const std::vector<Line>& last = blocks_.back().lines;
        // The separating blank line is added only when the last line has text, so a section added
        // to an empty document starts on its first line.
        if (!last.empty() && !trim(last.back().text).empty()) {
            blocks_.back().lines.push_back(Line{{}, line_end_, LineKind::other, {}});
        }
        Block block;
        block.folded = folded;
        block.lines.push_back(Line{"[" + std::string(section_name) + "]", line_end_,
                                   LineKind::header, std::string(section_name)});
        target = blocks_.size();
        by_section_[folded].push_back(target);
        blocks_.push_back(std::move(block));
    }

    // After the last non-blank line, so blank lines keep separating this section from the next.
    // Every key line lies before that place, so the key index stays valid.
    Block& block = blocks_[target];
    // For the lines [S], A=1 and a blank, place goes from 3 to 2: the new key is inserted at 2 and
    // the blank moves to 3. The header is never blank, so place stays at 1 or more.
    std::size_t place = block.lines.size();
    while (place > 0 && trim(block.lines[place - 1].text).empty()) {
        --place;
    }
    Line line{std::string(key_name) + "=" + std::string(value), line_end_, LineKind::key,
              std::string(key_name)};
    block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(place), std::move(line));
    block.first_key.emplace(fold(key_name), place);
    return true;
}

bool IniDocument::erase_key(std::string_view section, std::string_view key) {
    const auto blocks = by_section_.find(fold(section));
    if (blocks == by_section_.end()) {
        return false;
    }
    const std::string folded_key = fold(key);
    bool removed = false;
    // Goes through every block and every duplicate; if only the first line went, a later one would
    // become the key's value.
    for (const std::size_t b : blocks->second) {
        std::vector<Line>& lines = blocks_[b].lines;
        const auto before = lines.size();
        std::erase_if(lines, [&](const Line& line) {
            return line.kind == LineKind::key && fold(line.name) == folded_key;
        });
        if (lines.size() != before) {
            removed = true;
            index_block(b);
        }
    }
    return removed;
}

bool IniDocument::erase_section(std::string_view section) {
    const std::string folded = fold(section);
    if (by_section_.count(folded) == 0) {
        return false;
    }
    // The first block holds the lines before any header and always stays.
    std::size_t keep = 1;
    // Moves the blocks that stay down over the erased ones. Erasing S from the blocks 0, S, T, S
    // moves T to position 1, leaves keep at 2 and cuts off the rest. The keep != i test avoids
    // moving a block onto itself.
    for (std::size_t i = 1; i < blocks_.size(); ++i) {
        if (blocks_[i].folded != folded) {
            if (keep != i) {
                blocks_[keep] = std::move(blocks_[i]);
            }
            ++keep;
        }
    }
    blocks_.resize(keep);
    // Block positions have shifted; first_key counts within its own block and needs no rebuild.
    index_sections();
    return true;
}

} // namespace qorvex
