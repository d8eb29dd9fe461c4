#pragma once

#include <string>
#include <vector>

namespace qorvex::test {

// Whole-file text helpers for fixtures: bytes in, bytes out, no line-end translation.
void write_text(const std::string& path, const std::string& text);
// Empty when the file cannot be read.
std::string read_text(const std::string& path);
// The text cut at its line ends ("\n"), without them.
std::vector<std::string> text_lines(const std::string& text);

} // namespace qorvex::test
