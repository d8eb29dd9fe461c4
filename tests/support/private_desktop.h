#pragma once

// A private desktop for tests that open documents: XDG folders inside a folder of the test, the
// freedesktop tools in their generic mode, and one desktop entry for plain-text files whose
// program records, one a line, the arguments it was started with. Needs xdg-utils (check
// available() and skip without them).

#include <chrono>
#include <filesystem>
#include <string>

#include "support/scoped_env.h"

namespace qorvex::test {

class PrivateDesktop {
public:
    static bool available();

    // Everything goes below root, which must exist.
    explicit PrivateDesktop(const std::filesystem::path& root);

    // The program associated with text/plain.
    const std::string& viewer() const { return viewer_; }
    // The arguments the viewer got, each followed by "|", once it has run (empty when it did
    // not within the limit).
    std::string opened(std::chrono::milliseconds limit = std::chrono::seconds(5)) const;
    ScopedEnv& env() { return env_; }

private:
    std::filesystem::path root_;
    ScopedEnv env_;
    std::string viewer_;
};

} // namespace qorvex::test
