#pragma once

#include <cstddef>
#include <string>

namespace qorvex::test {

// Bytes whose pattern does not repeat at any block or piece size, so a block out of order shows.
inline std::string patterned(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>((i * 131) ^ (i >> 9) ^ (i >> 17));
    }
    return out;
}

} // namespace qorvex::test
