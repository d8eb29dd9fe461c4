// The XML model's parser: one pass over the text, building the tree as it goes, so an error
// leaves what was read before it in place.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/utf8.h"
#include "shared/xml/xml_element.h"
#include "shared/xml/xml_text.h"

namespace qorvex::xml {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_letter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes of non-ASCII UTF-8 characters count as letters, so accented names pass.
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

bool is_name_start(char c) {
    return is_letter(c) || c == '_';
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// ASCII only, unlike is_letter, because it delimits entity names.
bool is_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The character of a numeric reference, "?" for a code that no character has.
void append_code_point(std::string& out, std::uint32_t code) {
    // Surrogates are refused as well as 0 and codes past the last one, since none of them can be
    // encoded as valid UTF-8.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += '?';
    } else {
        append_utf8(out, static_cast<char32_t>(code));
    }
}

// Entity and character references replaced; each gives one character, so the result is never
// longer than raw.
std::string decode_references(std::string_view raw) {
    // Copies the stretches between references and resolves each "&" on its own. A malformed
    // reference turns only its "&" into "?" and reading resumes right after it, so "a & b" becomes
    // "a ? b" and no text is lost.
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(raw.substr(i));
            break;
        }
        out.append(raw.substr(i, amp - i));
        std::size_t j = amp + 1;
        if (j < raw.size() && raw[j] == '#') {
            ++j;
            const bool hex = j < raw.size() && (raw[j] == 'x' || raw[j] == 'X');
            j += hex ? 1 : 0;
            std::uint32_t code = 0;
            std::size_t digits = 0;
            // Eight digits at most keep code within 32 bits (FFFFFFFF in hexadecimal). With a
            // ninth digit the character at j is not ";", so the reference counts as malformed.
            for (; j < raw.size() && digits < 8; ++j, ++digits) {
                const char c = raw[j];
                int v = -1;
                if (c >= '0' && c <= '9') {
                    v = c - '0';
                } else if (hex && c >= 'a' && c <= 'f') {
                    v = c - 'a' + 10;
                } else if (hex && c >= 'A' && c <= 'F') {
                    v = c - 'A' + 10;
                }
                if (v < 0) {
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            }
            if (digits > 0 && j < raw.size() && raw[j] == ';') {
                append_code_point(out, code);
                i = j + 1;
            } else {
                out += '?';
                i = amp + 1;
            }
            continue;
        }
        // Stops after eight name characters, which bounds the look-ahead at a stray "&".
        while (j < raw.size() && j - amp <= 8 && is_alnum(raw[j])) {
            ++j;
        }
        if (j < raw.size() && raw[j] == ';' && j > amp + 1) {
            const std::string_view name = raw.substr(amp + 1, j - amp - 1);
            // A well-formed but unknown name is consumed whole: "&copy;" gives "?", while "&copy"
            // without the ";" gives "?copy".
            char c = '?';
            if (name == "amp") {
                c = '&';
            } else if (name == "lt") {
                c = '<';
            } else if (name == "gt") {
                c = '>';
            } else if (name == "quot") {
                c = '"';
            } else if (name == "apos") {
                c = '\'';
            } else if (name == "nbsp") {
                c = ' ';
            }
            out += c;
            i = j + 1;
        } else {
            out += '?';
            i = amp + 1;
        }
    }
    return out;
}

// Recursive-descent parser for a single run over one text. It keeps views and references to the
// text, root and limits, so all three must outlive it. The line counter lives in root_.v_NumLinha:
// code that may pass a line break goes through move_to, and pos_ is changed directly only over
// characters known not to be one.
class Parser {
public:
    Parser(TXmlElement& root, std::string_view text, const XmlLimits& limits)
        : root_(root), s_(text), limits_(limits) {}

    void document() {
        // Tested on the whole text, before the cut below, so bytes after an end character count as
        // well.
        if (s_.size() > limits_.document_bytes) {
            fail(xml_code::mal_formado,
                 "documento maior que " + std::to_string(limits_.document_bytes) + " bytes");
        }
        // A NUL or a SUB character ends the text, as it ended text files of old.
        s_ = s_.substr(0, std::min(s_.find('\0'), s_.find('\x1A')));
        skip_blanks();
        // An empty or blank text also ends here, with code 101 and empty data.
        if (at_end() || s_[pos_] != '<') {
            fail(xml_code::sintaxe, snippet());
        }
        // Reads the declaration and comments ahead of the root. The loop leaves pos_ on the "<" of
        // the root's start tag, where element() expects it.
        for (;;) {
            skip_blanks();
            if (starts("<?")) {
                declaration();
            } else if (starts("<!")) {
                outer_comment(TElementType::etComent);
            } else if (starts("<") && pos_ + 1 < s_.size() && is_name_start(s_[pos_ + 1])) {
                break;
            } else {
                fail(at_end() ? xml_code::fim_inesperado : xml_code::mal_formado, snippet());
            }
        }
        // Initialize leaves the kind alone, so a node that was CDATA before would otherwise go on
        // refusing children and attributes.
        root_.v_TipoElemento = TElementType::etXmlElement;
        element(root_, 1);
        for (;;) {
            skip_blanks();
            if (at_end()) {
                return;
            }
            // Only comments may follow the root; a second root or loose text ends with code 108.
            if (!starts("<!")) {
                fail(xml_code::mal_formado, snippet());
            }
            outer_comment(TElementType::etComentPos);
        }
    }

private:
    // Records the error in the root and in the exception alike. The line is the one move_to has
    // reached, and the declaration flag is cleared because the error may strike halfway through a
    // declaration.
    [[noreturn]] void fail(int code, std::string data) {
        root_.v_erro = code;
        root_.v_DadosErro = data;
        root_.v_DefinindoTagXml = false;
        throw XmlError(code, std::move(data), root_.v_NumLinha);
    }

    bool at_end() const { return pos_ >= s_.size(); }
    bool starts(std::string_view what) const { return s_.substr(pos_).starts_with(what); }

    std::string snippet() const { return std::string(s_.substr(pos_, 20)); }

    // Moves to new_pos, counting the lines passed.
    void move_to(std::size_t new_pos) {
        // new_pos must not lie before pos_. Each stretch is counted once as it is passed, so line
        // tracking stays linear, and counting "\n" alone makes a CR LF pair one line.
        root_.v_NumLinha +=
            static_cast<int>(std::count(s_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                        s_.begin() + static_cast<std::ptrdiff_t>(new_pos), '\n'));
        pos_ = new_pos;
    }

    void skip_blanks() {
        std::size_t p = pos_;
        while (p < s_.size() && is_blank(s_[p])) {
            ++p;
        }
        move_to(p);
    }

    void count_node() {
        if (++nodes_ > limits_.nodes) {
            fail(xml_code::mal_formado, "mais de " + std::to_string(limits_.nodes) + " nós");
        }
    }

    // Does not check the first character; callers do that where a name is required. At an end tag
    // such as "</>" the result is empty and the name comparison there rejects it.
    std::string name() {
        const std::size_t start = pos_;
        while (!at_end() && is_name_char(s_[pos_])) {
            ++pos_;
        }
        if (pos_ - start > limits_.name_bytes) {
            fail(xml_code::mal_formado,
                 "nome maior que " + std::to_string(limits_.name_bytes) + " bytes");
        }
        return std::string(s_.substr(start, pos_ - start));
    }

    // The text up to terminator (taken too); an unterminated one ends the parse with code.
    std::string_view until(std::string_view terminator, int code, const std::string& data) {
        // The returned view points into the source text and excludes the terminator. When the
        // terminator is missing, the cursor goes to the end first, so the error reports the last
        // line and not the one where the construct opened.
        const std::size_t end = s_.find(terminator, pos_);
        if (end == std::string_view::npos) {
            move_to(s_.size());
            fail(code, data);
        }
        const std::string_view text = s_.substr(pos_, end - pos_);
        move_to(end + terminator.size());
        return text;
    }

    void attributes(TXmlElement& element) {
        for (;;) {
            skip_blanks();
            if (at_end()) {
                fail(xml_code::fim_inesperado, "<" + element.v_Nome);
            }
            const char c = s_[pos_];
            // The closing character is left unread, since each caller accepts a different one:
            // "?>" for the declaration, ">" or "/>" for an element. Thus "<a ?>" passes here and
            // fails in element().
            if (c == '>' || c == '/' || c == '?') {
                return;
            }
            if (!is_name_start(c)) {
                fail(xml_code::maior_esperado, snippet());
            }
            std::string attribute = name();
            skip_blanks();
            if (at_end() || s_[pos_] != '=') {
                fail(xml_code::igual_esperado, attribute);
            }
            ++pos_;
            skip_blanks();
            if (at_end() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
                fail(xml_code::aspas, attribute);
            }
            // Holds the opening quote as a terminated string for until(). Only the same quote
            // closes the value, so "it's" in double quotes is read whole.
            const char quote[] = {s_[pos_], '\0'};
            ++pos_;
            const std::string_view raw = until(quote, xml_code::fim_inesperado, attribute);
            // Measured before decoding, which suffices because decoding never lengthens the text.
            if (raw.size() > limits_.attribute_bytes) {
                fail(xml_code::mal_formado, "valor de " + attribute + " maior que " +
                                                std::to_string(limits_.attribute_bytes) + " bytes");
            }
            if (element.v_Atributos.Count() >= limits_.attributes) {
                fail(xml_code::mal_formado,
                     "mais de " + std::to_string(limits_.attributes) + " atributos");
            }
            element.v_Atributos.set_parsed(std::move(attribute), decode_references(raw));
        }
    }

    void declaration() {
        // Requires a blank or "?" after "<?xml", so "<?xml-stylesheet" is refused instead of being
        // read as a declaration.
        if (!starts("<?xml") || pos_ + 5 >= s_.size() ||
            (!is_blank(s_[pos_ + 5]) && s_[pos_ + 5] != '?')) {
            fail(xml_code::mal_formado, snippet());
        }
        if (root_.v_TagXml) {
            fail(xml_code::mal_formado, snippet());
        }
        count_node();
        pos_ += 5;
        root_.v_DefinindoTagXml = true;
        root_.v_TagXml = TXmlElement::CreateTagXml();
        attributes(*root_.v_TagXml);
        if (!starts("?>")) {
            fail(xml_code::maior_esperado, snippet());
        }
        pos_ += 2;
        root_.v_DefinindoTagXml = false;
    }

    // At "<!": the comment's text.
    std::string comment_text() {
        // Tells the failures apart: "<!" at the end of the text gives code 102, "<!DOCTYPE" 108,
        // and a single dash as in "<!-x" 114.
        if (pos_ + 2 >= s_.size()) {
            fail(xml_code::fim_inesperado, snippet());
        }
        if (s_[pos_ + 2] != '-') {
            fail(xml_code::mal_formado, snippet());
        }
        if (pos_ + 3 >= s_.size() || s_[pos_ + 3] != '-') {
            fail(xml_code::comentario, snippet());
        }
        // Passes the whole opening first, so its dashes cannot serve in the closing sequence:
        // "<!-->" is still an open comment.
        pos_ += 4;
        return std::string(until("-->", xml_code::fim_inesperado, "<!--"));
    }

    // A comment outside the root belongs to the declaration, which a document needs for it.
    void outer_comment(TElementType kind) {
        // Read before the declaration is checked, so the error can quote the comment. CreateComent
        // cannot refuse this text, because until() stopped at the first "-->".
        std::string text = comment_text();
        if (!root_.v_TagXml) {
            fail(xml_code::tag_inicial, "<-- " + text);
        }
        count_node();
        root_.v_TagXml->v_ChildrenElements.Add(
            TXmlElement::CreateComent(text, kind == TElementType::etComentPos));
    }

    // At "<![".
    std::unique_ptr<TXmlElement> cdata() {
        pos_ += 3;
        if (at_end() || !is_name_start(s_[pos_])) {
            fail(xml_code::identificador, snippet());
        }
        const std::string section = name();
        if (section != "CDATA") {
            fail(xml_code::cdata_esperada, section);
        }
        if (at_end() || s_[pos_] != '[') {
            fail(xml_code::colchete_esperado, snippet());
        }
        ++pos_;
        auto node = std::make_unique<TXmlElement>();
        node->v_TipoElemento = TElementType::etCdata;
        // Kept byte for byte, neither trimmed nor decoded. The text ends at the first "]]>", so it
        // meets the rule setComment enforces without going through it.
        node->v_Dados = std::string(until("]]>", xml_code::cdata_aberta, "<![CDATA["));
        return node;
    }

    // At "<" and a name: the element's start tag, content and end tag.
    void element(TXmlElement& element, int depth) {
        // Checked before anything is read, which bounds the recursion; the root is level 1.
        if (depth > limits_.depth) {
            fail(xml_code::mal_formado, "mais de " + std::to_string(limits_.depth) + " níveis");
        }
        count_node();
        ++pos_;
        element.v_Nome = name();
        attributes(element);
        if (starts("/>")) {
            pos_ += 2;
            return;
        }
        if (!starts(">")) {
            fail(xml_code::maior_esperado, snippet());
        }
        ++pos_;
        // The child added last. Text before the first child belongs to the element, later text to
        // the child it follows: in "<a>x<b/>y</a>", a.v_Dados is "x" and b.v_DadosExtrasDoPai is
        // "y".
        TXmlElement* last = nullptr;
        for (;;) {
            const std::size_t lt = std::min(s_.find('<', pos_), s_.size());
            // Trimmed before decoding, so layout blanks vanish but a blank written as a reference,
            // such as "&#32;", stays in the stored data.
            const std::string_view raw = trim_blanks(s_.substr(pos_, lt - pos_));
            move_to(lt);
            if (at_end()) {
                fail(xml_code::fim_inesperado, "</" + element.v_Nome + ">");
            }
            if (!raw.empty()) {
                (last ? last->v_DadosExtrasDoPai : element.v_Dados) += decode_references(raw);
            }
            if (starts("</")) {
                pos_ += 2;
                const std::string end_name = name();
                skip_blanks();
                if (at_end() || s_[pos_] != '>') {
                    fail(at_end() ? xml_code::fim_inesperado : xml_code::maior_esperado,
                         "</" + end_name);
                }
                // The names must match byte for byte; "<a></b>" fails with the data "b <> a".
                if (end_name != element.v_Nome) {
                    fail(xml_code::marca_difere, end_name + " <> " + element.v_Nome);
                }
                ++pos_;
                return;
            }
            if (starts("<![")) {
                count_node();
                last = &element.v_ChildrenElements.Add(cdata());
            } else if (starts("<!")) {
                // Inside an element a comment stays where it was read, so writing the
                // document back keeps it in place.
                std::string text = comment_text();
                count_node();
                last = &element.v_ChildrenElements.Add(TXmlElement::CreateComent(text, false));
            } else if (pos_ + 1 < s_.size() && is_name_start(s_[pos_ + 1])) {
                // Attached before it is parsed, so an error inside it leaves the part already read
                // in the tree. The list stores owning pointers, so last stays valid when the list
                // grows.
                last = &element.v_ChildrenElements.Add(std::make_unique<TXmlElement>());
                this->element(*last, depth + 1);
            } else {
                // A "<" as the very last character means the text was cut short; one followed by
                // something else, as in "1 < 2", is malformed.
                fail(pos_ + 1 < s_.size() ? xml_code::mal_formado : xml_code::fim_inesperado,
                     snippet());
            }
        }
    }

    TXmlElement& root_;
    std::string_view s_;
    std::size_t pos_ = 0;
    const XmlLimits& limits_;
    std::size_t nodes_ = 0;
};

} // namespace

// Returns a view into the caller's storage, so it must not outlive that text. A text of blanks
// alone gives an empty view.
std::string_view trim_blanks(std::string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && is_blank(text[start])) {
        ++start;
    }
    while (end > start && is_blank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

void parse_document(TXmlElement& root, std::string_view text, const XmlLimits& limits) {
    // Empties the root before the text is read, so text must not view data held by root itself.
    // Even a parse that fails at once has discarded the old tree.
    root.Initialize();
    root.v_erro = 0;
    root.v_DadosErro.clear();
    root.v_NumLinha = 1;
    Parser(root, text, limits).document();
}

} // namespace qorvex::xml
