#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace qorvex::test {

// The names of the entries of a folder, sorted; empty when the folder is missing.
inline std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

} // namespace qorvex::test
