// The XML model over hostile text: cache files and the network service's lists are read with it.
// Whatever the bytes, parsing ends in a document or an XmlError; a parsed document is written as
// text that parses again, and writing that gives the same text (with and without indentation).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shared/xml/xml_element.h"

namespace {

using qorvex::xml::TXmlElement;
using qorvex::xml::XmlError;

void check_round_trip(TXmlElement& doc, bool indent) {
    doc.setIndent(indent);
    const std::string first = doc.XmlText();
    TXmlElement again;
    try {
        again.setXmlText(first);
    } catch (const XmlError&) {
        std::abort(); // the writer made text its own parser refuses
    }
    again.setIndent(indent);
    if (again.XmlText() != first) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TXmlElement doc;
    try {
        doc.setXmlText(text);
    } catch (const XmlError& e) {
        if (e.code() < 101 || e.code() > 114 || doc.LastErrorCode() != e.code()) {
            std::abort();
        }
        return 0;
    }
    check_round_trip(doc, false);
    check_round_trip(doc, true);
    TXmlElement holder("R");
    try {
        holder.setContent(text);
        (void)holder.Content();
    } catch (const XmlError&) {
    }
    return 0;
}
