#include "agent/core/config/general_file_mark.h"

#include <utility>

#include "platform/file_read.h"
#include "shared/status_paths.h"
#include "shared/text_case.h"

namespace qorvex::agent {

namespace {

// File systems stamp files from a coarse clock (a few ms, whole seconds on some), so a file
// changed this close to a look may be changed again with the same stamps and the same size; its
// identity proves nothing until it is older, and until then each look compares the keys.
constexpr std::int64_t kCoarseStampNs = 2'000'000'000;

// Every key as a load reads it, in file order; lines that mean nothing and the blank lines the
// INI routines add around a new section do not count.
std::string keys_without_status(const IniDocument& document) {
    const std::string status = to_upper(kSecaoMonitor);
    std::string keys;
    for (const std::string& section : document.section_names()) {
        if (to_upper(section) == status) {
            continue;
        }
        keys += "[" + section + "]\n";
        for (const std::string& key : document.key_names(section)) {
            keys += key + "=" + document.get(section, key).value_or("") + "\n";
        }
    }
    return keys;
}

} // namespace

GeneralFileState look_at_general_file(const std::string& file) {
    GeneralFileState state;
    state.looked_ns = platform::file_clock_now_ns();
    platform::FileIdentity identity;
    if (platform::file_identity(file, identity) == 0) {
        state.identity = identity;
    }
    return state;
}

void read_general_file(const std::string& file, GeneralFileState& state) {
    std::string text;
    if (platform::read_whole_file(file, text) == 0) {
        state.document = IniDocument::parse(text);
    }
    state.compared = keys_without_status(state.document);
}

std::optional<std::string>
GeneralFileMark::unchanged_identity(const GeneralFileState& state) const {
    if (!loaded_ || !loaded_->identity_tells || state.identity != loaded_->identity) {
        return std::nullopt;
    }
    return loaded_->error;
}

std::optional<std::string> GeneralFileMark::unchanged_text(const GeneralFileState& state) {
    if (!loaded_ || state.compared != loaded_->compared) {
        return std::nullopt;
    }
    mark(*loaded_, state);
    return loaded_->error;
}

void GeneralFileMark::remember(GeneralFileState state, std::string error) {
    Loaded loaded;
    loaded.compared = std::move(state.compared);
    loaded.error = std::move(error);
    mark(loaded, state);
    loaded_ = std::move(loaded);
}

void GeneralFileMark::mark(Loaded& loaded, const GeneralFileState& state) {
    loaded.identity = state.identity;
    // Without an identity nothing tells two states of the file apart: every look reads it.
    loaded.identity_tells =
        state.identity && state.identity->changed_ns < state.looked_ns - kCoarseStampNs;
}

} // namespace qorvex::agent
