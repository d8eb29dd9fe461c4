#pragma once

#include <filesystem>
#include <string>

namespace qorvex::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes out of scope. Each test gets its own, so tests can run in parallel.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // path() / name as a string, the form the routines under test take.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace qorvex::test
