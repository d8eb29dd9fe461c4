/*
 * Manages the child elements of an XML element, which the list owns through unique_ptr. Lookups by
 * name or by attribute value scan from the front and return the first match as a plain pointer, or
 * nullptr. The character data functions and p_SetItemsByName build on this: reading a missing
 * child gives empty text, while writing to one creates it.
 */
#include <algorithm>
#include <charconv>

#include "shared/xml/xml_element.h"

namespace qorvex::xml {
namespace {

// Attributes are compared as text, so the form matters: true must be stored as "True", and the
// number 1 does not match "01". std::to_chars gives the shortest form that reads back to the same
// double, with "." as separator.
std::string key_text(const XmlKey& key) {
    struct Visitor {
        std::string operator()(long long v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
        std::string operator()(const std::string& v) const { return v; }
    };
    return std::visit(Visitor{}, key);
}

} // namespace

TXmlElement& TXmlChildrenElements::Add(std::unique_ptr<TXmlElement> element) {
    items_.push_back(std::move(element));
    // The element is on the heap, so the reference stays good when the vector grows, but not after
    // the element is replaced.
    return *items_.back();
}

void TXmlChildrenElements::Sort(const std::string& SortAttrib) {
    // Compares as text, so "10" comes before "9"; children without the attribute read as "" and
    // come first. Equal values keep their order.
    std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) {
        return a->v_Atributos.f_GetValues(SortAttrib) < b->v_Atributos.f_GetValues(SortAttrib);
    });
}

void TXmlChildrenElements::p_SetItems(std::size_t index, std::unique_ptr<TXmlElement> element) {
    // The element previously at this index is destroyed, and pointers to it obtained from lookups
    // become invalid.
    items_.at(index) = std::move(element);
}

TXmlElement* TXmlChildrenElements::f_GetItemsByName(std::string_view name) const {
    for (const auto& item : items_) {
        if (item->v_Nome == name) {
            return item.get();
        }
    }
    return nullptr;
}

void TXmlChildrenElements::p_SetItemsByName(const std::string& name,
                                            std::unique_ptr<TXmlElement> element) {
    // A null element stands for a new one of that name, so a null pointer is not stored here.
    if (!element) {
        element = std::make_unique<TXmlElement>(name);
    }
    for (auto& item : items_) {
        if (item->v_Nome == name) {
            // Only the first child of that name is replaced; later ones stay.
            item = std::move(element);
            return;
        }
    }
    Add(std::move(element));
}

TXmlElement* TXmlChildrenElements::f_GetItemsByKey(std::string_view AttribName,
                                                   const XmlKey& KeyValue) const {
    const std::string key = key_text(KeyValue);
    for (const auto& item : items_) {
        // A missing attribute also reads as "", so an empty text key matches the first child
        // without it.
        if (item->v_Atributos.f_GetValues(AttribName) == key) {
            return item.get();
        }
    }
    return nullptr;
}

std::string TXmlChildrenElements::f_GetCharacterDataByName(std::string_view name) const {
    const TXmlElement* item = f_GetItemsByName(name);
    return item ? item->CharacterData() : std::string();
}

void TXmlChildrenElements::p_SetCharacterDataByName(const std::string& name,
                                                    const std::string& data) {
    TXmlElement* item = f_GetItemsByName(name);
    if (!item) {
        item = &Add(std::make_unique<TXmlElement>(name));
    }
    item->setCharacterData(data);
}

} // namespace qorvex::xml
