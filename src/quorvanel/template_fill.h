#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shared/datetime.h"

namespace qorvex::quorvanel {

struct ProtocolFields {
    int template_code = 0;
    std::string file;
    std::string description;
    std::string origin;
    std::string destination;
    std::int64_t size = 0;
    TDateTime date = 0;
};

// "Name=value" pairs separated by ";" or line breaks; blanks around names trimmed.
std::map<std::string, std::string> parse_variables(const std::string& text);

// The protocol file's text: section "Protocolo" (Gabarito, Arquivo, Descricao, Origem,
// Destino, Data), then section "Dados" with the template's "key=value" lines, every %Name%
// replaced by a field (Arquivo, Descricao, Origem, Destino, Data, Tamanho) or a variable.
// Line breaks inside values are dropped and template lines that are not "key=value" (section
// headers included) are skipped, so nothing filled in can add keys or sections.
std::string fill_protocol(const std::string& template_text, const ProtocolFields& fields,
                          const std::map<std::string, std::string>& variables);

// The template list as the forms read it: root "Gabaritos", one "Gabarito" element per
// template with the attributes "CodProtocolo" and "Descricao", written by the XML model.
std::string templates_xml(const std::vector<std::pair<int, std::string>>& templates);

} // namespace qorvex::quorvanel
