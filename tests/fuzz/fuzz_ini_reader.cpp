// Parses arbitrary bytes as an INI file. Properties checked:
// - parse then serialize gives back the same bytes;
// - after one key is set and another erased, the in-memory answers match what the serialized text
//   parses to, and every other key still reads as before.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/ini_document.h"

namespace {

using qorvex::IniDocument;

struct Lookup {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

std::vector<Lookup> lookups(const IniDocument& doc) {
    std::vector<Lookup> all;
    for (const auto& section : doc.section_names()) {
        for (const auto& key : doc.key_names(section)) {
            all.push_back({section, key, doc.get(section, key)});
        }
    }
    return all;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string expected_read(std::string_view value) {
    const auto first = value.find_first_not_of(" \t");
    value = first == std::string_view::npos
                ? std::string_view()
                : value.substr(first, value.find_last_not_of(" \t") - first + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(text);
    check(doc.serialize() == text);

    const std::vector<Lookup> before = lookups(doc);
    if (before.empty()) {
        return 0;
    }
    // The input's own bytes pick the key to change, the key to erase and the new value.
    const std::size_t changed = size % before.size();
    const std::size_t erased = (size / 7) % before.size();
    std::string value(text.substr(0, std::min<std::size_t>(size, 40)));
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });

    // A stray CR in a parsed name, or an empty section name, cannot be written back.
    const Lookup& target = before[changed];
    const bool storable =
        !target.section.empty() && (target.section + target.key).find('\r') == std::string::npos;
    check(doc.set(target.section, target.key, value) == storable);
    if (erased != changed) {
        check(doc.erase_key(before[erased].section, before[erased].key));
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto now = doc.get(before[i].section, before[i].key);
        if (i == changed) {
            check(now == (storable ? expected_read(value) : before[i].value));
        } else if (i == erased) {
            check(!now.has_value());
        } else {
            check(now == before[i].value);
        }
        doc.read(before[i].section, before[i].key, "");
    }

    const IniDocument reparsed = IniDocument::parse(doc.serialize());
    const std::vector<Lookup> after = lookups(doc);
    const std::vector<Lookup> after_reparse = lookups(reparsed);
    check(after.size() == after_reparse.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        check(after[i].section == after_reparse[i].section);
        check(after[i].key == after_reparse[i].key);
        check(after[i].value == after_reparse[i].value);
    }
    check(reparsed.serialize() == doc.serialize());
    return 0;
}
