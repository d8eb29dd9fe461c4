#pragma once

#include <string>

namespace qorvex::test {

// Whole-file text helpers for fixtures: bytes in, bytes out, no line-end translation.
void write_text(const std::string& path, const std::string& text);
// Empty when the file cannot be read.
std::string read_text(const std::string& path);

} // namespace qorvex::test
