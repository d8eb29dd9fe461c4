/*
 * Builds the special node kinds, guards what a node may hold, and links the tree to its parser and
 * writer. setXmlText parses straight into this node, while setContent parses into a scratch
 * element and takes over its data and children only on success. Writing starts at depth 0 with
 * this node's own indent flag. The guards go by v_TipoElemento, so the kind has to be set before
 * data or children are.
 */
#include "shared/xml/xml_element.h"

#include "shared/xml/xml_text.h"

namespace qorvex::xml {

std::unique_ptr<TXmlElement> TXmlElement::CreateTagXml() {
    auto node = std::make_unique<TXmlElement>("?xml");
    node->v_TipoElemento = TElementType::etXmlTag;
    return node;
}

std::unique_ptr<TXmlElement> TXmlElement::CreateTag() {
    return std::make_unique<TXmlElement>("");
}

std::unique_ptr<TXmlElement> TXmlElement::CreateComent(const std::string& v_Coment, bool v_Pos) {
    auto node = std::make_unique<TXmlElement>();
    // The kind goes first because setComment picks the forbidden sequence by it; set afterwards, a
    // text holding "-->" would pass unchecked.
    node->v_TipoElemento = v_Pos ? TElementType::etComentPos : TElementType::etComent;
    node->setComment(v_Coment);
    return node;
}

std::unique_ptr<TXmlElement> TXmlElement::CreateCData(const std::string& v_Valor) {
    auto node = std::make_unique<TXmlElement>();
    node->v_TipoElemento = TElementType::etCdata;
    node->setComment(v_Valor);
    return node;
}

std::string TXmlElement::Comment() const {
    return std::string(trim_blanks(v_Dados));
}

void TXmlElement::setComment(const std::string& text) {
    // Both are written as they stand, so their closing sequence would end them early.
    if (v_TipoElemento == TElementType::etCdata && text.find("]]>") != std::string::npos) {
        throw XmlError("Não é permitida a sequência ]]> nos dados de CDATA");
    }
    if ((v_TipoElemento == TElementType::etComent || v_TipoElemento == TElementType::etComentPos) &&
        text.find("-->") != std::string::npos) {
        throw XmlError("Não é permitida a sequência --> em comentário");
    }
    v_Dados = text;
}

void TXmlElement::check_not_cdata() const {
    if (v_TipoElemento == TElementType::etCdata) {
        throw XmlError("Operação não permitida em CDATA");
    }
}

// The kind, v_Endentar, v_DadosExtrasDoPai and the error fields keep their values; parse_document
// resets the error fields itself.
void TXmlElement::Initialize() {
    v_Nome = "XmlDmm";
    v_Dados.clear();
    v_Atributos.clear();
    v_ChildrenElements.clear();
    v_TagXml.reset();
    v_DefinindoTagXml = false;
}

TXmlElement& TXmlElement::AddChild(const std::string& name) {
    return AppendChild(std::make_unique<TXmlElement>(name));
}

void TXmlElement::AppendAttribute(const std::string& name, const std::string& value) {
    check_not_cdata();
    v_Atributos.p_SetValues(name, value);
}

TXmlElement& TXmlElement::AppendChild(std::unique_ptr<TXmlElement> element) {
    check_not_cdata();
    return v_ChildrenElements.Add(std::move(element));
}

void TXmlElement::AppendChildren(TXmlChildrenElements& children) {
    // Checked before release(), so a refusal leaves the caller's list intact.
    check_not_cdata();
    for (auto& child : children.release()) {
        v_ChildrenElements.Add(std::move(child));
    }
}

std::string TXmlElement::XmlText() const {
    std::string out;
    write_node(*this, 0, v_Endentar, out);
    return out;
}

void TXmlElement::setXmlText(std::string_view text) {
    parse_document(*this, text);
}

std::string TXmlElement::Content() const {
    std::string out;
    write_content(*this, 0, v_Endentar, out);
    return out;
}

void TXmlElement::setContent(std::string_view text) {
    TXmlElement aux;
    // The wrapper gives loose text the single root the parser demands. It adds no line break, so
    // reported lines match those of text, but its 11 bytes, one node and one level count towards
    // the limits.
    std::string document = "<AUX>";
    document += text;
    document += "</AUX>";
    try {
        aux.setXmlText(document);
    } catch (const XmlError&) {
        v_erro = aux.v_erro;
        v_DadosErro = aux.v_DadosErro;
        v_NumLinha = aux.v_NumLinha;
        throw;
    }
    check_not_cdata();
    v_ChildrenElements.clear();
    AppendChildren(aux.v_ChildrenElements);
    v_Dados = std::move(aux.v_Dados);
}

} // namespace qorvex::xml
