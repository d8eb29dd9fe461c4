// Filling macros into a command line must survive any line and any bytes, must never change the
// number of words (a value cannot add an argument), and the text shown for the command must read
// back into exactly the words the program gets.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "agent/core/processing/command_words.h"
#include "platform/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qorvex::agent;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::vector<MacroValue> values = {
        {"[NomeArquivo]", "/in/a b;$(reboot) \"q\" \\x.txt"},
        {"[DataAtual]", "20240305"},
        {"[ISN]", ""},
        {"[Remetente]", "[DataAtual]]"},
    };
    if (replace_macros(line, {}) != line) {
        std::abort();
    }
    const qorvex::platform::SplitCommandLine split = qorvex::platform::split_command_line(line);
    const ResolvedCommand command = resolve_command(line, values);
    if (command.ok != (split.ok && !split.words.empty())) {
        std::abort();
    }
    if (!command.ok) {
        return 0;
    }
    if (command.words.size() != split.words.size()) {
        std::abort();
    }
    const qorvex::platform::SplitCommandLine shown =
        qorvex::platform::split_command_line(command_text(command.words));
    if (!shown.ok || shown.words != command.words) {
        std::abort();
    }
    return 0;
}
