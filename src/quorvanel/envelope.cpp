/*
 * Seals a byte stream into an authenticated envelope and opens it again, with AES-256-GCM applied
 * chunk by chunk. Both classes gather input in pending_, work off chunks from its front and append
 * the result to the caller's out, so feed calls can cut the data anywhere and finish handles what
 * is left. A header goes first and enters the authentication of each chunk, together with the
 * chunk's index and a last mark. Sealer and Opener build nonce and authenticated data through the
 * same two helpers, so a change there alters the format for both.
 */
#include "quorvanel/envelope.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "quorvanel/result_codes.h"

namespace qorvex::quorvanel {

namespace {

constexpr std::string_view magic = "QVE1";

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

void put_be(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// Ties a chunk to its envelope, its position and its role as last or not. A chunk that was moved,
// or an envelope cut at a chunk boundary, then fails the tag check, because the opener rebuilds
// these bytes from its own count. A 20-byte header gives 29 bytes.
std::string chunk_aad(const std::string& header, std::uint64_t index, bool last) {
    std::string aad = header;
    put_be(aad, index, 8);
    aad.push_back(last ? '\1' : '\0');
    return aad;
}

// Eight prefix bytes, then the index in big-endian order: index 258 ends the nonce in 0, 0, 1, 2.
// GCM needs a different nonce for each chunk under one key, hence the running index.
std::array<unsigned char, 12> chunk_nonce(const unsigned char* prefix, std::uint64_t index) {
    std::array<unsigned char, 12> nonce{};
    std::copy(prefix, prefix + 8, nonce.begin());
    for (int i = 0; i < 4; ++i) {
        nonce[static_cast<std::size_t>(8 + i)] =
            static_cast<unsigned char>((index >> (8 * (3 - i))) & 0xff);
    }
    return nonce;
}

const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

std::optional<CipherKey> key_from_hex(std::string_view hex) {
    if (hex.size() != 64) {
        return std::nullopt;
    }
    CipherKey key{};
    for (std::size_t i = 0; i < 32; ++i) {
        int value = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            char c = hex[2 * i + j];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0) {
                return std::nullopt;
            }
            // Two digits make a byte, high half first: "a7" gives 10 * 16 + 7 = 167.
            value = value * 16 + digit;
        }
        key[i] = static_cast<unsigned char>(value);
    }
    return key;
}

std::int64_t sealed_size(std::int64_t plain_size, std::string_view key_name) {
    auto header = static_cast<std::int64_t>(magic.size() + 2 + key_name.size() + 8 + 4);
    auto c = static_cast<std::int64_t>(envelope_chunk);
    // Empty content still takes one chunk, since finish seals one even with nothing pending. With
    // a two-letter key name the header has 20 bytes, so 65536 plain bytes give 20 + 65536 + 16 =
    // 65572, and one byte more needs a second tag: 65589.
    auto chunks = plain_size == 0 ? 1 : (plain_size + c - 1) / c;
    return header + plain_size + chunks * static_cast<std::int64_t>(envelope_tag);
}

Sealer::Sealer(const CipherKey& key, std::string_view key_name) : key_(key) {
    // The prefix has to be filled before the header is put together, because the opener reads it
    // from there.
    RAND_bytes(prefix_.data(), static_cast<int>(prefix_.size()));
    header_.append(magic);
    header_.push_back('\1');
    header_.push_back(static_cast<char>(key_name.size() & 0xff));
    header_.append(key_name.substr(0, 255));
    header_.append(reinterpret_cast<const char*>(prefix_.data()), prefix_.size());
    put_be(header_, envelope_chunk, 4);
}

void Sealer::feed(const char* data, std::size_t size, std::string& out) {
    if (!header_sent_) {
        out += header_;
        header_sent_ = true;
    }
    pending_.append(data, size);
    // A full chunk is sealed only once more data follows it: the last chunk must carry the
    // "last" mark, even when the content is an exact multiple of the chunk size.
    while (pending_.size() > envelope_chunk) {
        seal_chunk(false, out);
    }
}

void Sealer::finish(std::string& out) {
    if (!header_sent_) {
        out += header_;
        header_sent_ = true;
    }
    while (pending_.size() > envelope_chunk) {
        seal_chunk(false, out);
    }
    seal_chunk(true, out);
}

void Sealer::seal_chunk(bool last, std::string& out) {
    std::size_t n = last ? pending_.size() : envelope_chunk;
    auto nonce = chunk_nonce(prefix_.data(), index_);
    std::string aad = chunk_aad(header_, index_, last);
    CipherCtx c;
    int len = 0;
    EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key_.data(), nonce.data());
    EVP_EncryptUpdate(c.ctx, nullptr, &len, bytes(aad), static_cast<int>(aad.size()));
    std::size_t start = out.size();
    out.resize(start + n + envelope_tag);
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
    EVP_EncryptUpdate(c.ctx, dst, &len, bytes(pending_), static_cast<int>(n));
    // The tag can be read only after the final call; it is then placed right behind the n ciphered
    // bytes.
    EVP_EncryptFinal_ex(c.ctx, dst + len, &len);
    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(envelope_tag), dst + n);
    pending_.erase(0, n);
    ++index_;
}

Opener::Opener(KeyLookup lookup) : lookup_(std::move(lookup)) {}

// The first failure stays in failed_ and is returned by later calls, so no more output follows it.
int Opener::feed(const char* data, std::size_t size, std::string& out) {
    if (failed_ != 0) {
        return failed_;
    }
    pending_.append(data, size);
    if (chunk_ == 0) {
        // The header: magic, version, name length, name, nonce prefix, chunk size.
        if (pending_.size() < magic.size() + 2) {
            return rc::ok;
        }
        if (pending_.compare(0, magic.size(), magic) != 0 || pending_[magic.size()] != '\1') {
            return failed_ = rc::decipher;
        }
        auto name_len = static_cast<unsigned char>(pending_[magic.size() + 1]);
        std::size_t header_len = magic.size() + 2 + name_len + 8 + 4;
        if (pending_.size() < header_len) {
            return rc::ok;
        }
        header_ = pending_.substr(0, header_len);
        key_name_ = header_.substr(magic.size() + 2, name_len);
        std::size_t chunk = 0;
        for (std::size_t i = header_len - 4; i < header_len; ++i) {
            chunk = chunk * 256 + static_cast<unsigned char>(header_[i]);
        }
        // The size comes from the input and decides how much pending_ may have to hold, so it must
        // lie between 1 and 16777216.
        if (chunk == 0 || chunk > (std::size_t{1} << 24)) {
            return failed_ = rc::decipher;
        }
        chunk_ = chunk;
        pending_.erase(0, header_len);
        if (!key_) {
            key_ = lookup_(key_name_);
        }
        if (!key_) {
            return failed_ = rc::key_missing;
        }
    }
    // Exactly chunk_ + envelope_tag bytes may be the last chunk, which needs the other mark, so
    // they wait for more data or for finish. With 65536-byte chunks, 65552 bytes wait and 65553
    // open one.
    while (pending_.size() > chunk_ + envelope_tag) {
        if (int code = open_chunk(chunk_, false, out); code != rc::ok) {
            return failed_ = code;
        }
    }
    return rc::ok;
}

int Opener::finish(std::string& out) {
    if (failed_ != 0) {
        return failed_;
    }
    // Even empty content has a tag, so fewer than 16 bytes left means the envelope was cut short.
    if (chunk_ == 0 || pending_.size() < envelope_tag) {
        return failed_ = rc::decipher;
    }
    return failed_ = open_chunk(pending_.size() - envelope_tag, true, out);
}

int Opener::open_chunk(std::size_t size, bool last, std::string& out) {
    // The header ends with the 8-byte prefix and the 4-byte chunk size, so the prefix starts 12
    // bytes before its end.
    const auto* prefix = bytes(header_) + header_.size() - 12;
    auto nonce = chunk_nonce(prefix, index_);
    std::string aad = chunk_aad(header_, index_, last);
    CipherCtx c;
    int len = 0;
    EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key_->data(), nonce.data());
    EVP_DecryptUpdate(c.ctx, nullptr, &len, bytes(aad), static_cast<int>(aad.size()));
    std::size_t start = out.size();
    out.resize(start + size);
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
    EVP_DecryptUpdate(c.ctx, dst, &len, bytes(pending_), static_cast<int>(size));
    std::string tag = pending_.substr(size, envelope_tag);
    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(envelope_tag), tag.data());
    int final_len = 0;
    // The bytes are already deciphered into out but count as valid only when the tag matches;
    // otherwise out goes back to its former length.
    if (EVP_DecryptFinal_ex(c.ctx, dst + len, &final_len) <= 0) {
        out.resize(start);
        return rc::decipher;
    }
    pending_.erase(0, size + envelope_tag);
    ++index_;
    return rc::ok;
}

} // namespace qorvex::quorvanel
