// Unescaping must survive any input, and escaping followed by unescaping must give back the
// exact bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/text_escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = qorvex::f_DesEscapa(input);
    // Each escape of up to six bytes turns into at most two.
    if (decoded.size() > input.size()) {
        std::abort();
    }
    if (qorvex::f_DesEscapa(qorvex::f_Escapa(input)) != input) {
        std::abort();
    }
    return 0;
}
