#pragma once

// What the general file held at its last full load, so that a reload of an unchanged file costs a
// stat instead of a parse of every key (the activity signal and every activation ask for one, and
// a load reads hundreds of keys and 168 cells per kind). Section "Monitor", where the agent itself
// writes its activity tick every few seconds, is left out of the comparison: it holds status, and
// no load reads it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "shared/ini_document.h"

namespace qorvex::agent {

// The file as one look found it.
struct GeneralFileState {
    std::int64_t looked_ns = 0;                     // the file clock before the look
    std::optional<platform::FileIdentity> identity; // none when the file could not be stat'ed
    IniDocument document;
    std::string compared; // the keys outside section "Monitor"
};

// The clock and the identity of the file before a look; no identity when the file has none
// (missing, not a regular file).
GeneralFileState look_at_general_file(const std::string& file);

// Reads the text into state; a missing or unreadable file reads as empty, as the INI routines
// read it. The identity was taken before the text, so a write in between makes the next look read
// again.
void read_general_file(const std::string& file, GeneralFileState& state);

class GeneralFileMark {
public:
    // The result of the last full load when the identity alone shows the file as it was then;
    // none when the text must be read.
    std::optional<std::string> unchanged_identity(const GeneralFileState& state) const;
    // The same for a file read again: keys equal to the ones loaded, "Monitor" apart, are
    // remembered under its new identity.
    std::optional<std::string> unchanged_text(const GeneralFileState& state);

    void remember(GeneralFileState state, std::string error);
    void forget() { loaded_.reset(); }

private:
    struct Loaded {
        std::optional<platform::FileIdentity> identity;
        bool identity_tells = false;
        std::string compared;
        std::string error;
    };
    void mark(Loaded& loaded, const GeneralFileState& state);

    std::optional<Loaded> loaded_;
};

} // namespace qorvex::agent
