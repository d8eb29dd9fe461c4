/*
 * Turns the numeric codes of parse errors into Portuguese texts and builds the message of an error
 * that has a line from them.
 */
#include "shared/xml/xml_error.h"

namespace qorvex::xml {

std::string xml_error_text(int code) {
    switch (code) {
    case xml_code::sem_erros:
        return "*** Sem erros de sintaxe ***";
    case xml_code::sintaxe:
        return "XML: Erro de sintaxe";
    case xml_code::fim_inesperado:
        return "XML: Fim de arquivo inesperado";
    case xml_code::fim_esperado:
        return "XML: Fim de arquivo esperado";
    case xml_code::identificador:
        return "XML: Identificador esperado";
    case xml_code::igual_esperado:
        return "XML: \"=\" esperado";
    case xml_code::aspas:
        return "XML: Valor de atributo deve ficar entre aspas";
    case xml_code::maior_esperado:
        return "XML: \">\" Esperado";
    case xml_code::mal_formado:
        return "XML: XML mal formado";
    case xml_code::marca_difere:
        return "XML: Marca difere de esperada";
    case xml_code::cdata_esperada:
        return "XML: Seção CData esperada";
    case xml_code::colchete_esperado:
        return "XML: \"[\" esperado";
    case xml_code::cdata_aberta:
        return "XML: Seção CDATA não foi fechada com \"]]>\"";
    case xml_code::tag_inicial:
        return "XML: Necessário tag inicial";
    case xml_code::comentario:
        return "XML: Comentário mal formado";
    // Code 0, carried by refused operations, ends here too.
    default:
        return "Erro desconhecido";
    }
}

XmlError::XmlError(int code, std::string data, int line)
    : std::runtime_error(xml_error_text(code) + ": " + data + " (Linha " + std::to_string(line) +
                         ")"),
      code_(code), data_(std::move(data)), line_(line) {}

} // namespace qorvex::xml
