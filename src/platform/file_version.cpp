#include "platform/file_version.h"

#include <cctype>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/program_identity.h"

namespace qorvex::platform {
namespace {

// "d.d.d.d" at the start of `text`; the prefix needle itself also occurs in program files
// (followed by other text), so only a well-formed version counts.
std::string version_at(std::string_view text) {
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') {
                return {};
            }
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && i - start < 9 &&
               std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
            ++i;
        }
        if (i == start) {
            return {};
        }
    }
    if (i < text.size() && text[i] != '\0') {
        return {};
    }
    return std::string(text.substr(0, i));
}

} // namespace

std::string read_version_stamp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    const std::string_view prefix = kVersionStampPrefix;
    // Enough for the prefix and the longest version, so a stamp cut by a chunk boundary is
    // found whole in the next round.
    const std::size_t keep = prefix.size() + 48;
    std::vector<char> chunk(1 << 20);
    std::string window;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) {
            break;
        }
        window.append(chunk.data(), got);
        std::size_t at = 0;
        while ((at = window.find(prefix, at)) != std::string::npos) {
            const std::string_view rest = std::string_view(window).substr(at + prefix.size());
            if (rest.size() < 48 && in) {
                break; // may continue in the next chunk
            }
            std::string version = version_at(rest);
            if (!version.empty()) {
                return version;
            }
            at += prefix.size();
        }
        if (window.size() > keep) {
            window.erase(0, window.size() - keep);
        }
    }
    return {};
}

} // namespace qorvex::platform
