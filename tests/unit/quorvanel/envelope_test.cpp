/*
 * Seals data and opens it again, checking that the same bytes come back and that a wrong key, a
 * changed bit or a lost tail is refused. Both helpers pass the stream on in pieces, so feed() has
 * to cope with chunks that arrive in parts, and finish() must be called after the last piece.
 */
#include <random>

#include <gtest/gtest.h>

#include "quorvanel/envelope.h"
#include "quorvanel/result_codes.h"

namespace qorvex::quorvanel {
namespace {

// 64 hex digits make a key of 32 bytes.
const CipherKey key = *key_from_hex(std::string(64, '1'));
const CipherKey other = *key_from_hex(std::string(64, '2'));

std::string seal(const std::string& plain, std::size_t piece) {
    Sealer s(key, "parceiro");
    std::string out;
    for (std::size_t i = 0; i < plain.size(); i += piece) {
        s.feed(plain.data() + i, std::min(piece, plain.size() - i), out);
    }
    s.finish(out);
    return out;
}

// Returns the first non-zero code from feed(), or else that of finish(). The key lookup knows a
// single name, and a null key pointer stands for a key that is not there. plain is not cleared
// here.
int open(const std::string& sealed, const CipherKey* with, std::string& plain,
         std::size_t piece = 7777) {
    Opener o([with](const std::string& name) -> std::optional<CipherKey> {
        if (with == nullptr || name != "parceiro") {
            return std::nullopt;
        }
        return *with;
    });
    for (std::size_t i = 0; i < sealed.size(); i += piece) {
        if (int code = o.feed(sealed.data() + i, std::min(piece, sealed.size() - i), plain)) {
            return code;
        }
    }
    return o.finish(plain);
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string random_bytes(std::size_t n) {
    std::mt19937 gen(42);
    std::string out(n, '\0');
    for (auto& c : out) {
        c = static_cast<char>(gen());
    }
    return out;
}

TEST(Envelope, RoundTripsAtChunkBoundaries) {
    // Covers empty input, both sides of one chunk, and exact multiples, where the last chunk is a
    // full one.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, envelope_chunk - 1, envelope_chunk,
                             envelope_chunk + 1, 3 * envelope_chunk}) {
        std::string plain = random_bytes(size);
        std::string sealed = seal(plain, 1000);
        EXPECT_EQ(static_cast<std::int64_t>(sealed.size()),
                  sealed_size(static_cast<std::int64_t>(size), "parceiro"))
            << size;
        std::string back;
        ASSERT_EQ(open(sealed, &key, back), rc::ok) << size;
        EXPECT_EQ(back, plain) << size;
    }
}

TEST(Envelope, WrongKeyTamperingAndTruncationFail) {
    std::string plain = random_bytes(2 * envelope_chunk + 10);
    std::string sealed = seal(plain, 4096);
    std::string out;
    EXPECT_EQ(open(sealed, &other, out), rc::decipher);
    EXPECT_EQ(open(sealed, nullptr, out), rc::key_missing);
    std::string flipped = sealed;
    flipped[flipped.size() / 2] ^= 1;
    // A changed bit gives the same code as a wrong key; only a key that is not found has a code of
    // its own.
    EXPECT_EQ(open(flipped, &key, out), rc::decipher);
    // Cut exactly after the first two whole chunks: every remaining tag is valid, only the
    // "last chunk" mark shows the loss.
    std::size_t header = sealed.size() - plain.size() - 3 * envelope_tag;
    // The plain text fills two chunks and 10 bytes of a third, so three tags were added; what
    // remains of the sealed size is the header.
    std::string cut = sealed.substr(0, header + 2 * (envelope_chunk + envelope_tag));
    EXPECT_EQ(open(cut, &key, out), rc::decipher);
    EXPECT_EQ(open("not an envelope at all", &key, out), rc::decipher);
}

} // namespace
} // namespace qorvex::quorvanel
