/*
 * Computes SHA-256 digests and converts bytes to hex and to and from base64, leaving the hashing
 * and the base64 work to OpenSSL. Sha256 takes data in pieces through update and ends with one
 * hex_digest; sha256_hex and sha256_of_file both run on it, so a text and a file with the same
 * bytes give the same digest.
 */
#include "quorvanel/digest.h"

#include <cstdint>
#include <openssl/evp.h>
#include <vector>

#include "platform/untrusted_file.h"

namespace qorvex::quorvanel {

// Keeps OpenSSL's type out of the header and ties the context's life to the Sha256 object that
// owns it.
struct Sha256::Impl {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
    EVP_DigestInit_ex(impl_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(impl_->ctx, data, size);
}

std::string Sha256::hex_digest() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(impl_->ctx, md, &len);
    return to_hex(md, len);
}

std::string sha256_hex(std::string_view data) {
    Sha256 h;
    h.update(data.data(), data.size());
    return h.hex_digest();
}

std::string sha256_of_file(platform::ReadOnlyFile& file) {
    if (!file.rewind()) {
        return {};
    }
    Sha256 h;
    std::vector<char> buffer(1 << 16);
    std::int64_t got = 0;
    while ((got = file.read(buffer.data(), buffer.size())) > 0) {
        h.update(buffer.data(), static_cast<std::size_t>(got));
    }
    // A failed read gives an empty string, not the digest of the part read so far. An empty file
    // still yields 64 hex digits, so callers can tell the two apart.
    if (got < 0 || !file.rewind()) {
        return {};
    }
    return h.hex_digest();
}

std::string to_hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

std::string base64_encode(std::string_view data) {
    // Each started group of 3 bytes takes 4 characters: 4 bytes give 4 * (6 / 3) = 8.
    // EVP_EncodeBlock also writes a closing zero, which falls on the string's own terminator.
    std::string out(4 * ((data.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool base64_decode(std::string_view text, std::string& out) {
    if (text.size() % 4 != 0) {
        return false;
    }
    out.assign(3 * (text.size() / 4), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) {
        return false;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') {
        pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    }
    // "TQ==" decodes to n = 3 with pad = 2, which leaves the single byte "M".
    out.resize(static_cast<std::size_t>(n) - pad);
    return true;
}

} // namespace qorvex::quorvanel
