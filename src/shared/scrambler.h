#pragma once

// The keyed byte scrambler that keeps passwords and logon data out of plain sight in the
// configuration files. It is light obfuscation, not encryption: whoever has the key triple, or
// the program, can read the values back.
//
// Scrambled text form: the marker "þ" (code 254, written as its UTF-8 bytes) followed by each
// scrambled byte as two upper-case hex digits. A stored value that does not start with the marker
// is plain text, so hand-written plain values keep working. The bytes scrambled are the UTF-8
// bytes of the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

struct ScramblerKey {
    std::uint16_t start = 0;
    std::uint16_t multiplier = 0;
    std::uint16_t addend = 0;
    bool operator==(const ScramblerKey&) const = default;
};

// The marker that opens a scrambled value.
inline constexpr std::string_view kMarcaEmbaralhado = "\xC3\xBE";

// Each output byte is the input byte XOR the high byte of a 16-bit state that starts at
// key.start; after each byte state := (state + c) * multiplier + addend (mod 65536), where c is
// the scrambled byte. So every byte depends on all earlier ones and the two are exact inverses.
std::string f_Embaralha(std::string_view bytes, const ScramblerKey& key);
std::string f_Desembaralha(std::string_view bytes, const ScramblerKey& key);

// A key triple from a text: padded with the pad byte (scrambler_pad_byte()) up to 6 bytes,
// bytes 7 onwards XORed onto bytes 1 to 6 in turn, then start = b1 * 256 + b2,
// multiplier = b3 * 256 + b4, addend = b5 * 256 + b6.
ScramblerKey p_ChaveDeTexto(std::string_view key_text);

// The scrambled text form of a value.
std::string encode_scrambled_text(std::string_view plain, const ScramblerKey& key);

// A stored value without the marker as it stands; with it, the value unscrambled. Nothing when
// the hex digits after the marker are malformed (an odd count, or not hex).
std::optional<std::string> decode_scrambled_text(std::string_view stored, const ScramblerKey& key);

// decode_scrambled_text with the key derived from key_text; a malformed value gives "".
std::string f_DecodificaComChave(std::string_view stored, std::string_view key_text);

// Passwords of the configuration files, with the installation's fixed key triple
// (scrambler_fixed_key()). decode_secret gives "" for a malformed value.
std::string encode_secret(std::string_view plain);
std::string decode_secret(std::string_view stored);

} // namespace qorvex
