// A ciphered file's envelope comes from the network service and its header (name length, name,
// chunk size) decides how the rest is read. Whatever the bytes and however they are cut into
// pieces, opening ends in one of its three codes; an envelope sealed under the key opens to
// exactly its plain bytes, and one altered byte is always caught.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "quorvanel/envelope.h"

namespace {

using qorvex::quorvanel::CipherKey;

constexpr std::string_view kKeyName = "chave";

CipherKey fixed_key() {
    CipherKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    return key;
}

struct Opened {
    int code = 0;
    std::string plain;
};

// Fed in pieces of `piece` bytes, as a download hands them over.
Opened open(std::string_view sealed, std::size_t piece) {
    qorvex::quorvanel::Opener opener([](const std::string& name) -> std::optional<CipherKey> {
        return name == kKeyName ? std::optional<CipherKey>(fixed_key()) : std::nullopt;
    });
    Opened result;
    for (std::size_t at = 0; at < sealed.size() && result.code == 0; at += piece) {
        const std::string_view part = sealed.substr(at, piece);
        result.code = opener.feed(part.data(), part.size(), result.plain);
    }
    if (result.code == 0) {
        result.code = opener.finish(result.plain);
    }
    if (result.code != 0 && result.code != 116 && result.code != 117) {
        std::abort();
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool seal_first = (data[0] & 1) != 0;
    const std::size_t piece = 1 + (data[1] % 97) * (data[0] >> 1 & 7);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (!seal_first) {
        open(rest, piece);
        return 0;
    }
    qorvex::quorvanel::Sealer sealer(fixed_key(), kKeyName);
    std::string sealed;
    sealer.feed(rest.data(), rest.size(), sealed);
    sealer.finish(sealed);
    if (static_cast<std::int64_t>(sealed.size()) !=
        qorvex::quorvanel::sealed_size(static_cast<std::int64_t>(rest.size()), kKeyName)) {
        std::abort();
    }
    const Opened intact = open(sealed, piece);
    if (intact.code != 0 || intact.plain != rest) {
        std::abort();
    }
    const std::size_t at =
        (rest.empty() ? data[1] : static_cast<std::uint8_t>(rest[0]) * 31U + data[1]) %
        sealed.size();
    sealed[at] = static_cast<char>(sealed[at] ^ (data[0] | 1));
    if (open(sealed, piece).code == 0) {
        std::abort();
    }
    return 0;
}
