#pragma once

// The attributes of an XML element: name and value pairs in insertion order.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex::xml {

class TXmlAttributes {
public:
    std::size_t Count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // The value of that name, "" when there is none.
    std::string f_GetValues(std::string_view name) const;
    // Replaces the value of that name, or appends it; an empty value removes the attribute.
    void p_SetValues(const std::string& name, const std::string& value);
    const std::string& f_GetValuesByIndex(std::size_t index) const {
        return items_.at(index).second;
    }
    void p_SetValuesByIndex(std::size_t index, const std::string& value);
    const std::string& f_GetNamesByIndex(std::size_t index) const { return items_.at(index).first; }
    // Renames by adding the value under the new name and removing the old entry, so the
    // attribute moves to the end.
    void p_SetNamesByIndex(std::size_t index, const std::string& name);
    // Every value URL-encoded, joined with ";".
    std::string StrFromValues() const;

    // The parser's form: keeps empty values; a repeated name replaces the earlier value.
    void set_parsed(std::string name, std::string value);
    void clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::pair<std::string, std::string>>::iterator find(std::string_view name);
    std::vector<std::pair<std::string, std::string>> items_;
};

} // namespace qorvex::xml
