/*
 * Scrambles bytes with an XOR stream whose state feeds on the scrambled bytes, and wraps the
 * result as marker plus hex digits for storage. One loop, run, serves both directions; the text
 * functions add or strip the stored form around it, and the last three choose the key, either
 * derived from a text or the installation's fixed one. The fixed key and the pad byte are read
 * from shared settings at each call, so a value reads back only under the settings it was written
 * with.
 */
#include "shared/scrambler.h"

#include <array>

#include "shared/scrambler_keys.h"
#include "shared/text_hex.h"

namespace qorvex {

namespace {

enum class Direction { scramble, unscramble };

std::string run(std::string_view bytes, const ScramblerKey& key, Direction direction) {
    std::string out(bytes.size(), '\0');
    unsigned state = key.start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto in = static_cast<unsigned char>(bytes[i]);
        const auto result = static_cast<unsigned char>(in ^ (state >> 8));
        out[i] = static_cast<char>(result);
        // Both directions must feed the same byte into the state: the output when scrambling, the
        // input when unscrambling. Otherwise the two streams would part after the first byte.
        const unsigned scrambled = direction == Direction::scramble ? result : in;
        // With start 0x0102, multiplier 3 and addend 5, byte 0x41 becomes 0x40 and the state
        // (0x0102 + 0x40) * 3 + 5 = 0x03CB, so the next byte is XORed with 0x03. Wrapping of the
        // unsigned product does no harm, as only the low 16 bits are kept.
        state = ((state + scrambled) * key.multiplier + key.addend) & 0xFFFFu;
    }
    return out;
}

} // namespace

std::string f_Embaralha(std::string_view bytes, const ScramblerKey& key) {
    return run(bytes, key, Direction::scramble);
}

std::string f_Desembaralha(std::string_view bytes, const ScramblerKey& key) {
    return run(bytes, key, Direction::unscramble);
}

ScramblerKey p_ChaveDeTexto(std::string_view key_text) {
    std::array<unsigned char, 6> b{};
    b.fill(scrambler_pad_byte());
    for (std::size_t i = 0; i < key_text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(key_text[i]);
        // The first six bytes replace the padding and later ones are folded in: "abcdefgh" ends
        // with b[0] = 'a' ^ 'g' = 0x06 and b[1] = 'b' ^ 'h' = 0x0A.
        b[i % 6] = static_cast<unsigned char>(i < 6 ? byte : b[i % 6] ^ byte);
    }
    const auto word = [&b](std::size_t i) {
        return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
    };
    return {word(0), word(2), word(4)};
}

std::string encode_scrambled_text(std::string_view plain, const ScramblerKey& key) {
    std::string out(kMarcaEmbaralhado);
    for (const char c : f_Embaralha(plain, key)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed.
        out += hex_digits(static_cast<unsigned char>(c), 2);
    }
    return out;
}

std::optional<std::string> decode_scrambled_text(std::string_view stored, const ScramblerKey& key) {
    // substr shortens itself to the text, so a value shorter than the marker, even an empty one,
    // is returned as plain text.
    if (stored.substr(0, kMarcaEmbaralhado.size()) != kMarcaEmbaralhado) {
        return std::string(stored);
    }
    const std::string_view hex = stored.substr(kMarcaEmbaralhado.size());
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_digit_value(hex[i]);
        const int low = hex_digit_value(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return f_Desembaralha(bytes, key);
}

std::string f_DecodificaComChave(std::string_view stored, std::string_view key_text) {
    // An empty result can mean a malformed value or a truly empty one; callers that must tell them
    // apart need decode_scrambled_text.
    return decode_scrambled_text(stored, p_ChaveDeTexto(key_text)).value_or(std::string());
}

std::string encode_secret(std::string_view plain) {
    return encode_scrambled_text(plain, scrambler_fixed_key());
}

std::string decode_secret(std::string_view stored) {
    return decode_scrambled_text(stored, scrambler_fixed_key()).value_or(std::string());
}

} // namespace qorvex
