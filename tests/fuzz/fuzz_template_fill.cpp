// Template filling over hostile text: a protocol template and its variables come from the network
// service, a job template and its substitutes from files and received names. Whatever the bytes,
// a filled protocol file keeps its two sections and one "key=value" a line, with no line break
// but its CR LF ends; a job template's replacements change its length by exactly what they say.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "quorvanel/template_fill.h"
#include "transports/template/alt_file.h"

namespace {

// The input's parts, split at NUL bytes: template, macro, substitute, variables.
std::vector<std::string> parts_of(std::string_view data) {
    std::vector<std::string> parts(4);
    std::size_t part = 0;
    for (const char c : data) {
        if (c == '\0' && part + 1 < parts.size()) {
            ++part;
        } else {
            parts[part] += c;
        }
    }
    return parts;
}

void check_protocol(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            std::abort(); // every line ends in CR LF
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    int sections = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find_first_of("\r\n") != std::string::npos) {
            std::abort();
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            const char* expected = sections == 0 ? "[Protocolo]" : "[Dados]";
            if (line != expected || sections == 2) {
                std::abort();
            }
            ++sections;
        } else if (line.find('=') == std::string::npos || line.front() == '=' ||
                   line.front() == ';') {
            std::abort();
        }
    }
    if (sections != 2) {
        std::abort();
    }
}

void check_job_template(const std::string& content, const std::string& macro,
                        const std::string& substitute) {
    struct TempFile {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("fuzz_template_fill." + std::to_string(::getpid())))
                               .string();
        ~TempFile() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const TempFile temp;
    const std::string& file = temp.path;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    qorvex::transports::t_AltFile alt;
    if (alt.f_LerModelo(file) != 0 || alt.content() != content) {
        std::abort();
    }
    const int replaced = alt.f_SubstituiMacroEx(macro, substitute);
    const auto n = static_cast<std::size_t>(replaced);
    if (replaced < 0 || (macro.empty() && replaced != 0) ||
        (!macro.empty() && n > content.size() / macro.size()) ||
        alt.content().size() + n * macro.size() != content.size() + n * substitute.size()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts =
        parts_of(std::string_view(reinterpret_cast<const char*>(data), size));
    qorvex::quorvanel::ProtocolFields fields;
    fields.template_code = 7;
    fields.file = parts[2];
    fields.description = "linha 1\r\n[Dados]\r\nx=1";
    fields.origin = parts[1];
    fields.destination = "DEST";
    fields.size = static_cast<std::int64_t>(size);
    fields.date = 45000.5;
    check_protocol(qorvex::quorvanel::fill_protocol(parts[0], fields,
                                                    qorvex::quorvanel::parse_variables(parts[3])));
    check_job_template(parts[0], parts[1], parts[2]);
    return 0;
}
