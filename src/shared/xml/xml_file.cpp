// Loading and saving the XML model: whole texts, bounded in size, UTF-16 turned into UTF-8.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/atomic_write.h"
#include "shared/utf8.h"
#include "shared/xml/xml_element.h"

namespace qorvex::xml {
namespace {

// At most one byte over the limit is read, enough for the parser to refuse the document.
std::string read_bounded(std::istream& in) {
    std::string text(kMaxDocumentBytes + 1, '\0');
    // A document shorter than the buffer sets the stream's fail bit, which is the normal case
    // here; gcount() gives the real length, 0 for an empty stream.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    // unit(i) reads two bytes, so an odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600. The extra step of 2 then keeps the low half from being
                // read again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Still a surrogate here means it had no partner, and it has no UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

std::string without_byte_order_mark(const std::string& text) {
    const std::string_view view(text);
    if (view.starts_with("\xEF\xBB\xBF")) {
        return text.substr(3);
    }
    if (view.starts_with("\xFF\xFE")) {
        return utf16_to_utf8(view.substr(2), false);
    }
    if (view.starts_with("\xFE\xFF")) {
        return utf16_to_utf8(view.substr(2), true);
    }
    return text;
}

} // namespace

void TXmlElement::SaveToFile(const std::string& v_NomeArq) const {
    // The text is complete before the call starts, so a writer that throws leaves the old file as
    // it was. A non-zero result is an errno value.
    const int error = platform::replace_file_contents(v_NomeArq, XmlText() + "\r\n", 0644);
    if (error != 0) {
        throw XmlError("Erro gravando " + v_NomeArq + ": " + std::strerror(error));
    }
}

void TXmlElement::SaveToStream(std::ostream& v_Stream) const {
    v_Stream << XmlText();
}

void TXmlElement::LoadFromFile(const std::string& v_NomeArq) {
    // Binary mode hands over the bytes unchanged, which the byte-order mark and UTF-16 units need.
    // A file that cannot be opened throws before this node is touched.
    std::ifstream in(v_NomeArq, std::ios::binary);
    if (!in) {
        throw XmlError("Erro lendo " + v_NomeArq + ": " + std::strerror(errno));
    }
    LoadFromStream(in);
}

void TXmlElement::LoadFromStream(std::istream& v_Stream) {
    setXmlText(without_byte_order_mark(read_bounded(v_Stream)));
}

} // namespace qorvex::xml
