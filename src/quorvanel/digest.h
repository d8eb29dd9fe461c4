#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qorvex::platform {
class ReadOnlyFile;
}

namespace qorvex::quorvanel {

// Streaming SHA-256 for bodies that never sit in memory whole.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // Lower-case hex; the object is spent afterwards.
    std::string hex_digest();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::string sha256_hex(std::string_view data);
// SHA-256 of the whole open file, read from its first byte and left at its start again; empty
// when it cannot be read.
std::string sha256_of_file(platform::ReadOnlyFile& file);

std::string to_hex(const unsigned char* data, std::size_t size);
std::string base64_encode(std::string_view data);
// Empty optional-like result: returns false on malformed input.
bool base64_decode(std::string_view text, std::string& out);

} // namespace qorvex::quorvanel
