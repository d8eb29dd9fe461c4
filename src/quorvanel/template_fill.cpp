/*
 * Builds the text of a protocol file from a template, and the XML list of templates.
 * parse_variables turns user text into a map, fill_protocol lays the fixed fields over that map
 * and runs the value of each usable template line through substitute. Values pass through one_line
 * before they are written, which keeps one key to one output line.
 */
#include "quorvanel/template_fill.h"

#include <cstdio>

#include "shared/xml/xml_element.h"

namespace qorvex::quorvanel {

namespace {

// "\n" is not in the set because callers have already cut the text there; "\r" is, for what a CRLF
// leaves behind.
std::string trim(const std::string& text) {
    auto start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
        return {};
    }
    auto end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

std::string one_line(std::string text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') {
            out.push_back(c);
        }
    }
    return out;
}

// Day first, zero-padded: 5 March 2024, 09:07:02 gives "05/03/2024 09:07:02".
std::string date_text(TDateTime value) {
    auto p = decode_date_time(value);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year,
                  p.hour, p.minute, p.second);
    return buffer;
}

// Replaces in a single pass, so a "%" inside an inserted value is not looked up again. With
// Tamanho = 1200, "50% of %Tamanho%" first tries the name " of ", keeps that "%", then finds
// Tamanho and gives "50% of 1200".
std::string substitute(const std::string& text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto open = text.find('%', i);
        if (open == std::string::npos) {
            break;
        }
        auto close = text.find('%', open + 1);
        if (close == std::string::npos) {
            break;
        }
        auto it = values.find(text.substr(open + 1, close - open - 1));
        out += text.substr(i, open - i);
        if (it != values.end()) {
            out += one_line(it->second);
            i = close + 1;
        } else {
            // Not a known name: keep the "%" and look again from the next one.
            out += '%';
            i = open + 1;
        }
    }
    out += text.substr(i);
    return out;
}

} // namespace

// Splits each item at its first "=", so "Ref=x=y" gives Ref the value "x=y". Items without "=" or
// with a blank name are dropped, and a repeated name keeps its last value.
std::map<std::string, std::string> parse_variables(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find_first_of(";\n", start);
        std::string item = text.substr(start, end == std::string::npos ? end : end - start);
        auto eq = item.find('=');
        if (eq != std::string::npos && !trim(item.substr(0, eq)).empty()) {
            out[trim(item.substr(0, eq))] = trim(item.substr(eq + 1));
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

std::string fill_protocol(const std::string& template_text, const ProtocolFields& f,
                          const std::map<std::string, std::string>& variables) {
    std::map<std::string, std::string> values = variables;
    // Set after the variables were copied, so a variable called Arquivo cannot replace the real
    // file name.
    values["Arquivo"] = f.file;
    values["Descricao"] = f.description;
    values["Origem"] = f.origin;
    values["Destino"] = f.destination;
    values["Data"] = date_text(f.date);
    values["Tamanho"] = std::to_string(f.size);

    std::string out = "[Protocolo]\r\nGabarito=" + std::to_string(f.template_code) + "\r\n";
    for (const char* key : {"Arquivo", "Descricao", "Origem", "Destino", "Data"}) {
        out += std::string(key) + "=" + one_line(values[key]) + "\r\n";
    }
    out += "\r\n[Dados]\r\n";
    std::size_t start = 0;
    while (start < template_text.size()) {
        // A lone CR ends a line too: left inside one, it would start a line of its own for a
        // reader of the protocol file that breaks lines there.
        auto end = template_text.find_first_of("\r\n", start);
        std::string line =
            trim(template_text.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? template_text.size() : end + 1;
        auto eq = line.find('=');
        // Also drops the empty piece between the CR and LF of a CRLF, since the split above cuts
        // at both.
        if (line.empty() || line[0] == '[' || line[0] == ';' || eq == std::string::npos ||
            eq == 0) {
            continue;
        }
        // Only the part after the first "=" is substituted; a %Name% in the key stays as written.
        out += line.substr(0, eq + 1) + substitute(line.substr(eq + 1), values) + "\r\n";
    }
    return out;
}

std::string templates_xml(const std::vector<std::pair<int, std::string>>& templates) {
    xml::TXmlElement list("Gabaritos");
    list.v_TagXml = xml::TXmlElement::CreateTagXml();
    list.v_TagXml->AppendAttribute("version", "1.0");
    list.v_TagXml->AppendAttribute("encoding", "UTF-8");
    // Elements keep the order of the input; an empty input leaves the root without children.
    for (const auto& [code, description] : templates) {
        auto& item = list.AddChild("Gabarito");
        item.AppendAttribute("CodProtocolo", std::to_string(code));
        item.AppendAttribute("Descricao", description);
    }
    return list.XmlText();
}

} // namespace qorvex::quorvanel
