#pragma once

// Reading and writing the XML model's text: the parser and the writer behind XmlText.

#include <string>
#include <string_view>

#include "shared/xml/xml_element.h"

namespace qorvex::xml {

// Replaces root with the document in text; throws XmlError, keeping what was read.
void parse_document(TXmlElement& root, std::string_view text, const XmlLimits& limits = {});

// The node as text, at that indentation level.
void write_node(const TXmlElement& node, int level, bool indent, std::string& out);
// An element's data and children, as the writer puts them between its tags.
void write_content(const TXmlElement& node, int level, bool indent, std::string& out);

// Character data or an attribute value with markup characters, control characters and
// everything from code 128 up as references.
void append_escaped(std::string& out, std::string_view text);

// Blanks, tabs and line breaks removed from both ends.
std::string_view trim_blanks(std::string_view text);

} // namespace qorvex::xml
