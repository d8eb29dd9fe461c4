// The XML model's writer. Line breaks are CR LF; indentation is one blank per level.

#include <string>
#include <string_view>

#include "shared/utf8.h"
#include "shared/xml/xml_element.h"
#include "shared/xml/xml_text.h"

namespace qorvex::xml {
namespace {

constexpr std::string_view kCrLf = "\r\n";

void append_reference(std::string& out, unsigned code) {
    out += "&#";
    out += std::to_string(code);
    out += ';';
}

// Line breaks as blanks, runs of blanks as one, trimmed: how indented output shows data.
std::string normalised(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Trimming first leaves no blank at either end, so checking the last character written is
    // enough to shorten a run: "a \r\n b" gives "a b".
    for (const char c : trim_blanks(text)) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (!blank) {
            out += c;
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

void append_attributes(std::string& out, const TXmlAttributes& attributes) {
    for (const auto& [name, value] : attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        append_escaped(out, value);
        out += '"';
    }
}

void append_comments(std::string& out, const TXmlElement& declaration, TElementType kind,
                     bool indent) {
    // Comments that stand outside the root are kept among the declaration's children. The kind
    // picks those that come before the root (etComent) or after it (etComentPos), so write_node
    // calls this twice.
    for (const auto& child : declaration.v_ChildrenElements) {
        if (child->v_TipoElemento == kind) {
            out += "<!--";
            out += child->v_Dados;
            out += "-->";
            if (indent) {
                out += kCrLf;
            }
        }
    }
}

// A piece of character data: on its own line when indenting among children.
void append_data(std::string& out, std::string_view data, int level, bool indent, bool own_line) {
    // Unindented output keeps the blanks at both ends of the data, so "  a " becomes
    // "&#32;&#32;a&#32;". Indented output, further down, reshapes the spacing for reading and does
    // not keep it.
    if (!indent) {
        // The parser trims blanks around data, so blanks that belong to it go as references.
        const std::size_t first = data.find_first_not_of(' ');
        const std::size_t last = data.find_last_not_of(' ');
        // Data that is empty or made of blanks alone writes nothing, and returning here keeps npos
        // out of the arithmetic below. Tabs and line breaks do not count as blanks in this search;
        // they go out as references.
        if (first == std::string_view::npos) {
            return;
        }
        for (std::size_t i = 0; i < first; ++i) {
            out += "&#32;";
        }
        append_escaped(out, data.substr(first, last + 1 - first));
        for (std::size_t i = last + 1; i < data.size(); ++i) {
            out += "&#32;";
        }
        return;
    }
    const std::string text = normalised(data);
    if (text.empty()) {
        return;
    }
    if (own_line) {
        out.append(static_cast<std::size_t>(level), ' ');
    }
    append_escaped(out, text);
    if (own_line) {
        out += kCrLf;
    }
}

} // namespace

void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A multi-byte character becomes one reference to its code point, and i moves past its
        // whole length: the two bytes of "é" give "&#233;". A byte that does not decode is written
        // by its own value, so 255 gives "&#255;".
        if (byte >= 0x80) {
            const Utf8Char c = utf8_char_at(text, i);
            append_reference(out, c.code_point == kInvalidCodePoint
                                      ? byte
                                      : static_cast<unsigned>(c.code_point));
            i += c.length;
            continue;
        }
        ++i;
        switch (byte) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // Tabs and line breaks end up here too, as "&#9;" or "&#13;&#10;". Written raw in an
            // attribute value, they would be turned into blanks by an XML parser.
            if (byte < 32) {
                append_reference(out, byte);
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
}

void write_content(const TXmlElement& node, int level, bool indent, std::string& out) {
    const bool children = !node.v_ChildrenElements.empty();
    // Without children the data stays inline between the tags; with children it takes a line at
    // the children's level.
    append_data(out, node.v_Dados, level + 1, indent, children);
    for (const auto& child : node.v_ChildrenElements) {
        write_node(*child, level + 1, indent, out);
        // Text that follows a child is kept on that child: in "a<b/>c", "a" is the parent's
        // v_Dados and "c" is the v_DadosExtrasDoPai of b. Writing it straight after the child
        // restores the order.
        append_data(out, child->v_DadosExtrasDoPai, level + 1, indent, true);
    }
}

void write_node(const TXmlElement& node, int level, bool indent, std::string& out) {
    if (node.v_TagXml) {
        out += "<?xml";
        append_attributes(out, node.v_TagXml->v_Atributos);
        out += " ?>";
        if (indent) {
            out += kCrLf;
        }
        append_comments(out, *node.v_TagXml, TElementType::etComent, indent);
    }
    if (indent) {
        out.append(static_cast<std::size_t>(level), ' ');
    }
    switch (node.v_TipoElemento) {
    case TElementType::etCdata:
        out += "<![CDATA[";
        out += node.v_Dados;
        out += "]]>";
        break;
    case TElementType::etComent:
    case TElementType::etComentPos:
        out += "<!--";
        out += node.v_Dados;
        out += "-->";
        break;
    case TElementType::etXmlTag:
        out += "<?xml";
        append_attributes(out, node.v_Atributos);
        out += " ?>";
        break;
    case TElementType::etXmlElement: {
        // An element without a name stops the whole write. Text already appended stays in out, so
        // after the exception it holds a partial document.
        if (node.v_Nome.empty()) {
            throw XmlError(xml_code::mal_formado,
                           "<Nome??"
                           "?>",
                           "XML nome não definido!");
        }
        out += '<';
        out += node.v_Nome;
        append_attributes(out, node.v_Atributos);
        const bool children = !node.v_ChildrenElements.empty();
        // Blank data without children counts as empty and gives "<a/>". The break leaves just the
        // switch, so the line break and the trailing comments below still follow.
        if (!children && trim_blanks(node.v_Dados).empty()) {
            out += "/>";
            break;
        }
        out += '>';
        // With children, the closing tag gets its own line: an r holding an a with "x" gives
        // "<r>", " <a>x</a>" and "</r>" on three lines. An element without children stays on one
        // line.
        if (indent && children) {
            out += kCrLf;
        }
        write_content(node, level, indent, out);
        if (indent && children) {
            out.append(static_cast<std::size_t>(level), ' ');
        }
        out += "</";
        out += node.v_Nome;
        out += '>';
        break;
    }
    }
    if (indent) {
        out += kCrLf;
    }
    if (node.v_TagXml) {
        append_comments(out, *node.v_TagXml, TElementType::etComentPos, indent);
    }
}

} // namespace qorvex::xml
