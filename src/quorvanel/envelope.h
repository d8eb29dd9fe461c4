#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Ciphering type 1: the end-to-end envelope of docs/quorvanel-protocol.md. Both directions work
// on a stream in pieces of any size, so a file of any length passes through a fixed buffer.
namespace qorvex::quorvanel {

using CipherKey = std::array<unsigned char, 32>;

inline constexpr std::size_t envelope_chunk = 65536;
inline constexpr std::size_t envelope_tag = 16;

// Parses 64 hex digits.
std::optional<CipherKey> key_from_hex(std::string_view hex);

// Bytes of the envelope of a plain content of plain_size bytes under a key named key_name.
std::int64_t sealed_size(std::int64_t plain_size, std::string_view key_name);

class Sealer {
public:
    // key_name is at most 255 bytes.
    Sealer(const CipherKey& key, std::string_view key_name);
    // Appends to out everything that can be sealed so far.
    void feed(const char* data, std::size_t size, std::string& out);
    // Seals the last chunk; call once.
    void finish(std::string& out);

private:
    void seal_chunk(bool last, std::string& out);

    CipherKey key_;
    std::string header_;
    std::array<unsigned char, 8> prefix_{};
    std::string pending_;
    std::uint64_t index_ = 0;
    bool header_sent_ = false;
};

// Looks a key up by name; nullopt when it is not configured.
using KeyLookup = std::function<std::optional<CipherKey>(const std::string& name)>;

class Opener {
public:
    explicit Opener(KeyLookup lookup);
    // Appends the plain bytes authenticated so far to out. Returns 0, 116 (no key for the
    // envelope's name) or 117 (not an envelope, wrong key, altered data).
    int feed(const char* data, std::size_t size, std::string& out);
    // Checks and deciphers the last chunk: 0 or 117 (also for a truncated envelope).
    int finish(std::string& out);
    const std::string& key_name() const { return key_name_; }

private:
    int open_chunk(std::size_t size, bool last, std::string& out);

    KeyLookup lookup_;
    std::optional<CipherKey> key_;
    std::string key_name_;
    std::string header_;
    std::string pending_;
    std::uint64_t index_ = 0;
    std::size_t chunk_ = 0;
    int failed_ = 0;
};

} // namespace qorvex::quorvanel
