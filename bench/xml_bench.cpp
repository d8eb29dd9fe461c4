// The XML model parsing and writing a 10 MiB template list, beside libxml2 and pugixml on the
// same text. Each benchmark's bytes_per_second counts the document's size, so the rates compare
// work on the same document whatever each library's own output looks like.

#include <cstdint>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include "shared/xml/xml_element.h"

namespace {

using qorvex::xml::TXmlElement;

// A template list as the network control hands it over: a declaration, then one element per
// template with its code and a description with accents and markup characters.
const std::string& document() {
    static const std::string text = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Gabaritos>\n";
        for (int code = 1; out.size() < (10u << 20); ++code) {
            out += "  <Gabarito CodProtocolo=\"" + std::to_string(code) +
                   "\" Descricao=\"Notas fiscais de saída &amp; devoluções nº " +
                   std::to_string(code) + "\" Contexto=\"ACME\"/>\n";
        }
        out += "</Gabaritos>\n";
        return out;
    }();
    return text;
}

void count_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(document().size()));
}

void BM_ParseOurs(benchmark::State& state) {
    for (auto _ : state) {
        TXmlElement doc;
        doc.setXmlText(document());
        benchmark::DoNotOptimize(doc.ChildrenElements().Count());
    }
    count_bytes(state);
}
BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);

void BM_ParseLibxml2(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(document().data(), static_cast<int>(document().size()),
                                      "lista.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    count_bytes(state);
}
BENCHMARK(BM_ParseLibxml2)->Unit(benchmark::kMillisecond);

void BM_ParsePugixml(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(document().data(), document().size()));
    }
    count_bytes(state);
}
BENCHMARK(BM_ParsePugixml)->Unit(benchmark::kMillisecond);

// Writing with indentation, as the cache file is written.
void BM_WriteOurs(benchmark::State& state) {
    TXmlElement doc;
    doc.setXmlText(document());
    doc.setIndent(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.XmlText());
    }
    count_bytes(state);
}
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);

void BM_WriteLibxml2(benchmark::State& state) {
    xmlDocPtr doc = xmlReadMemory(document().data(), static_cast<int>(document().size()),
                                  "lista.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    for (auto _ : state) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpFormatMemory(doc, &text, &size, 1);
        benchmark::DoNotOptimize(text);
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    count_bytes(state);
}
BENCHMARK(BM_WriteLibxml2)->Unit(benchmark::kMillisecond);

void BM_WritePugixml(benchmark::State& state) {
    pugi::xml_document doc;
    doc.load_buffer(document().data(), document().size());
    for (auto _ : state) {
        std::ostringstream out;
        doc.save(out, " ");
        benchmark::DoNotOptimize(out.str());
    }
    count_bytes(state);
}
BENCHMARK(BM_WritePugixml)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
