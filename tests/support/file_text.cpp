/*
 * Moves whole files and strings through binary streams, so carriage returns survive writing,
 * reading and splitting.
 */
#include "support/file_text.h"

#include <fstream>
#include <sstream>

namespace qorvex::test {

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> text_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final "\n" adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace qorvex::test
