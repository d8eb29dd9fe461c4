// Splitting must survive any command line, and the words it gives, each put back in single
// quotes, must split into the same words: what a program receives is exactly what was written.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const qorvex::platform::SplitCommandLine split = qorvex::platform::split_command_line(line);
    if (!split.ok) {
        if (split.error.empty() || !split.words.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string quoted;
    for (const std::string& word : split.words) {
        quoted += '\'';
        for (const char c : word) {
            if (c == '\'') {
                quoted += "'\\''";
            } else {
                quoted += c;
            }
        }
        quoted += "' ";
    }
    const qorvex::platform::SplitCommandLine again = qorvex::platform::split_command_line(quoted);
    if (!again.ok || again.words != split.words) {
        std::abort();
    }
    return 0;
}
