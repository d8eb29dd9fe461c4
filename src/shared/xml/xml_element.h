#pragma once

// A small XML document model: elements with ordered attributes, character data, CDATA sections
// and comments, parsed from text and written back with optional indentation. No namespaces, no
// DTD, no external entities: only the five predefined entities, "&nbsp;" and numeric character
// references are understood, each giving one character, so the text a document expands to is
// never longer than the document itself.
//
// Text is UTF-8. Writing turns every character from code 128 up (and every control character)
// into a numeric reference, so written documents are plain ASCII; a byte that is not valid UTF-8
// is written as the Latin-1 character of that code, the reading of older files.
//
// Limits, each ending the parse with code 108 ("XML mal formado") and a data text naming it:
// kMaxDocumentBytes of text, kMaxDepth nested elements, kMaxNodes nodes, kMaxNameBytes a name,
// kMaxAttributes attributes an element and kMaxAttributeBytes an attribute value. With them a
// document of n bytes holds at most a fixed multiple of n in memory, and the recursive parser,
// writer and destructor never go deeper than kMaxDepth.

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/xml/xml_attributes.h"
#include "shared/xml/xml_error.h"

namespace qorvex::xml {

inline constexpr std::size_t kMaxDocumentBytes = 32u << 20;
inline constexpr int kMaxDepth = 256;
inline constexpr std::size_t kMaxNodes = 1'000'000;
inline constexpr std::size_t kMaxNameBytes = 1024;
inline constexpr std::size_t kMaxAttributes = 1024;
inline constexpr std::size_t kMaxAttributeBytes = 1u << 20;

struct XmlLimits {
    std::size_t document_bytes = kMaxDocumentBytes;
    int depth = kMaxDepth;
    std::size_t nodes = kMaxNodes;
    std::size_t name_bytes = kMaxNameBytes;
    std::size_t attributes = kMaxAttributes;
    std::size_t attribute_bytes = kMaxAttributeBytes;
};

enum class TElementType { etXmlElement, etXmlTag, etCdata, etComent, etComentPos };

class TXmlElement;

// A key for f_GetItemsByKey: integers in decimal, reals with "." as decimal separator, Booleans
// as "True" or "False".
using XmlKey = std::variant<long long, double, bool, std::string>;

// The child nodes of an element, owned.
class TXmlChildrenElements {
public:
    // Not used by the operations; kept for callers that remember their sort key here.
    std::string v_SortAttrib;

    std::size_t Count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    virtual ~TXmlChildrenElements() = default;
    TXmlChildrenElements() = default;
    TXmlChildrenElements(const TXmlChildrenElements&) = delete;
    TXmlChildrenElements& operator=(const TXmlChildrenElements&) = delete;

    // Appends the node and returns it.
    virtual TXmlElement& Add(std::unique_ptr<TXmlElement> element);
    // Stable, ascending by the attribute's value in byte order (missing counts as empty).
    void Sort(const std::string& SortAttrib);

    TXmlElement& f_GetItems(std::size_t index) const { return *items_.at(index); }
    void p_SetItems(std::size_t index, std::unique_ptr<TXmlElement> element);
    // The first child of exactly that name, or nullptr.
    TXmlElement* f_GetItemsByName(std::string_view name) const;
    // Replaces the first child of that name (a null element by a new element of that name), or
    // appends when there is none.
    void p_SetItemsByName(const std::string& name, std::unique_ptr<TXmlElement> element);
    // The first child whose attribute AttribName equals the key as text, or nullptr.
    TXmlElement* f_GetItemsByKey(std::string_view AttribName, const XmlKey& KeyValue) const;
    // The trimmed data of the first child of that name, or "".
    std::string f_GetCharacterDataByName(std::string_view name) const;
    void p_SetCharacterDataByName(const std::string& name, const std::string& data);

    // Hands every node over, leaving this list empty.
    std::vector<std::unique_ptr<TXmlElement>> release() { return std::move(items_); }
    void clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TXmlElement>> items_;
};

class TXmlElement {
public:
    TElementType v_TipoElemento = TElementType::etXmlElement;
    std::string v_Nome = "TXmlElement";
    std::string v_Dados;
    std::string v_DadosExtrasDoPai;
    TXmlAttributes v_Atributos;
    std::unique_ptr<TXmlElement> v_TagXml;
    TXmlChildrenElements v_ChildrenElements;
    bool v_Endentar = false;
    bool v_DefinindoTagXml = false;
    int v_erro = 0;
    std::string v_DadosErro;
    int v_NumLinha = 1;

    TXmlElement() = default;
    explicit TXmlElement(std::string v_NodeNome) : v_Nome(std::move(v_NodeNome)) {}
    virtual ~TXmlElement() = default;
    TXmlElement(const TXmlElement&) = delete;
    TXmlElement& operator=(const TXmlElement&) = delete;

    static std::unique_ptr<TXmlElement> CreateTagXml();
    static std::unique_ptr<TXmlElement> CreateTag();
    static std::unique_ptr<TXmlElement> CreateComent(const std::string& v_Coment, bool v_Pos);
    static std::unique_ptr<TXmlElement> CreateCData(const std::string& v_Valor);

    const std::string& Name() const { return v_Nome; }
    TElementType ElementType() const { return v_TipoElemento; }
    const TXmlAttributes& Attributes() const { return v_Atributos; }
    TXmlAttributes& Attributes() { return v_Atributos; }
    int LastErrorCode() const { return v_erro; }
    const std::string& LastErrorData() const { return v_DadosErro; }
    int CurrentLineNumber() const { return v_NumLinha; }
    TXmlElement* TagXml() const { return v_TagXml.get(); }
    const TXmlChildrenElements& ChildrenElements() const { return v_ChildrenElements; }
    TXmlChildrenElements& ChildrenElements() { return v_ChildrenElements; }
    bool Indent() const { return v_Endentar; }
    void setIndent(bool indent) { v_Endentar = indent; }

    // Read: the data trimmed. Write: sets it; on a CDATA node a text holding "]]>" is refused.
    std::string Comment() const;
    void setComment(const std::string& text);
    std::string CharacterData() const { return Comment(); }
    void setCharacterData(const std::string& text) { setComment(text); }
    const std::string& CharDataExtra() const { return v_DadosExtrasDoPai; }

    // Name "XmlDmm", no data, attributes, children or declaration.
    void Initialize();

    TXmlElement& AddChild(const std::string& v_Nome);
    // An empty value removes the attribute.
    void AppendAttribute(const std::string& v_Nome, const std::string& v_Valor);
    TXmlElement& AppendChild(std::unique_ptr<TXmlElement> v_XmlElement);
    void AppendChildren(TXmlChildrenElements& v_ChildrenElements);

    // The whole node as text; parsing replaces this node with the document's root. Parse errors
    // throw XmlError after setting v_erro, v_DadosErro and v_NumLinha; what was read so far stays.
    std::string XmlText() const;
    void setXmlText(std::string_view text);
    // The inner text (data and children); writing parses it as an element's content.
    std::string Content() const;
    void setContent(std::string_view text);

    // The file is replaced whole (written beside it, then renamed) and ends with a line break.
    void SaveToFile(const std::string& v_NomeArq) const;
    void SaveToStream(std::ostream& v_Stream) const;
    // UTF-8, or UTF-16 when a byte-order mark says so.
    void LoadFromFile(const std::string& v_NomeArq);
    void LoadFromStream(std::istream& v_Stream);

    static std::string ErrorMessage(int v_CodError) { return xml_error_text(v_CodError); }

private:
    void check_not_cdata() const;
};

} // namespace qorvex::xml
