/*
 * Keeps attributes in a vector searched from the front by name. p_SetValues and set_parsed both go
 * through find before appending, so neither adds a second entry for a name; they differ in that
 * p_SetValues treats an empty value as removal. Access by index uses at(), which throws
 * std::out_of_range for a bad index.
 */
#include "shared/xml/xml_attributes.h"

#include <algorithm>

#include "shared/text_escape.h"

namespace qorvex::xml {

std::vector<std::pair<std::string, std::string>>::iterator
TXmlAttributes::find(std::string_view name) {
    return std::find_if(items_.begin(), items_.end(),
                        [&](const auto& item) { return item.first == name; });
}

std::string TXmlAttributes::f_GetValues(std::string_view name) const {
    for (const auto& [key, value] : items_) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

void TXmlAttributes::p_SetValues(const std::string& name, const std::string& value) {
    auto it = find(name);
    if (value.empty()) {
        if (it != items_.end()) {
            items_.erase(it);
        }
    } else if (it != items_.end()) {
        // Replacing in place keeps the attribute's position in the order.
        it->second = value;
    } else {
        items_.emplace_back(name, value);
    }
}

void TXmlAttributes::p_SetValuesByIndex(std::size_t index, const std::string& value) {
    items_.at(index).second = value;
}

void TXmlAttributes::p_SetNamesByIndex(std::size_t index, const std::string& name) {
    // The value is copied before erase destroys the entry, and at() rejects a bad index before the
    // iterator arithmetic. If the new name already exists, p_SetValues overwrites that entry and
    // the list gets one shorter.
    std::string value = items_.at(index).second;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    p_SetValues(name, value);
}

std::string TXmlAttributes::StrFromValues() const {
    std::string out;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) {
            out += ';';
        }
        // f_CodificaUrl writes ";" as "%3B", so a semicolon inside a value cannot be mistaken for
        // the joining one.
        out += f_CodificaUrl(items_[i].second, "");
    }
    return out;
}

void TXmlAttributes::set_parsed(std::string name, std::string value) {
    auto it = find(name);
    if (it != items_.end()) {
        it->second = std::move(value);
    } else {
        items_.emplace_back(std::move(name), std::move(value));
    }
}

} // namespace qorvex::xml
