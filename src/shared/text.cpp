/*
 * Works on UTF-8 text in two ways: searching, trimming and replacing go by bytes, while cutting,
 * padding and name building go by whole characters through the UTF-8 helpers. The byte-wise
 * routines can do so because an ASCII byte never occurs inside a longer UTF-8 character. The
 * routines hold no state and return new values, leaving their input untouched. Case-blind matching
 * rests on to_upper, for replacing as well as for yes-words.
 */
#include "shared/text.h"

#include <algorithm>
#include <array>

#include "shared/text_case.h"
#include "shared/utf8.h"

namespace qorvex {

namespace {

// The table is searched from start to end, and a letter it does not list becomes "_" in
// f_NomeValido.
struct AccentedLetter {
    char32_t letter;
    char plain;
};

// The accented letters the programs know and the plain letter each one is written as in names.
constexpr std::array<AccentedLetter, 48> kAccentedLetters{{
    {U'á', 'a'}, {U'à', 'a'}, {U'ã', 'a'}, {U'â', 'a'}, {U'ä', 'a'}, {U'Á', 'A'}, {U'À', 'A'},
    {U'Ã', 'A'}, {U'Â', 'A'}, {U'Ä', 'A'}, {U'é', 'e'}, {U'è', 'e'}, {U'ê', 'e'}, {U'ë', 'e'},
    {U'É', 'E'}, {U'È', 'E'}, {U'Ê', 'E'}, {U'Ë', 'E'}, {U'Í', 'I'}, {U'Ì', 'I'}, {U'Î', 'I'},
    {U'Ï', 'I'}, {U'í', 'i'}, {U'ì', 'i'}, {U'î', 'i'}, {U'ï', 'i'}, {U'Ó', 'O'}, {U'Ò', 'O'},
    {U'Õ', 'O'}, {U'Ô', 'O'}, {U'Ö', 'O'}, {U'ó', 'o'}, {U'ò', 'o'}, {U'õ', 'o'}, {U'ô', 'o'},
    {U'ö', 'o'}, {U'ú', 'u'}, {U'ù', 'u'}, {U'û', 'u'}, {U'ü', 'u'}, {U'Ú', 'U'}, {U'Ù', 'U'},
    {U'Û', 'U'}, {U'Ü', 'U'}, {U'ñ', 'n'}, {U'Ñ', 'N'}, {U'ç', 'c'}, {U'Ç', 'C'},
}};

// The list is searched as one string, so order and blanks count too: "sim yes" is yes, "yes sim"
// is no, and a single blank is yes.
constexpr std::string_view kYesWords =
    "SIM YES TRUE SI SÌ JA CORRECTO VERDADEIRO VERDADE OK JA CERTO CORRETO VERDADERO OUI S Y J 1";

// Taking a whole code point keeps accented letters from being narrowed into the ASCII range.
bool is_ascii_letter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// Judges single bytes. Those of an accented letter are all 0x80 or above and fail each test, so
// the letter vanishes whole: "ação" filters to "ao".
bool is_plain_name_char(char c) {
    static constexpr std::string_view kSymbols = "!#$%()@_";
    return is_ascii_letter(static_cast<unsigned char>(c)) ||
           is_digit(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string_view::npos;
}

} // namespace

int f_ContaCaracter(char character, std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), character));
}

std::string f_Repete(char character, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), character) : std::string();
}

int f_PosDesde(std::string_view needle, std::string_view text, int start) {
    // std::string_view::find would report an empty needle as found at the starting position, so it
    // is ruled out first.
    if (needle.empty()) {
        return 0;
    }
    // Converts the 1-based start to an offset, and the return converts back: "a" in "banana" from
    // 3 searches from offset 2, finds offset 3 and gives 4.
    const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (from >= text.size()) {
        return 0;
    }
    const std::size_t found = text.find(needle, from);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string f_TiraBrancosEsq(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string f_TiraBrancosDir(std::string_view text) {
    const std::size_t last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string f_TiraBrancos(std::string_view text) {
    return f_TiraBrancosEsq(f_TiraBrancosDir(text));
}

std::string f_Direita(std::string_view text, int n) {
    const std::size_t length = utf8_length(text);
    const std::size_t keep = n < 0 ? 0 : static_cast<std::size_t>(n);
    if (length <= keep) {
        return std::string(text);
    }
    // Skips the leading characters and turns that count into a byte offset: "ação" with n = 2
    // skips two characters and gives "ão".
    return std::string(text.substr(utf8_offset(text, length - keep)));
}

std::string f_AlinhaDireita(std::string_view text, int n) {
    const std::size_t length = utf8_length(text);
    const std::size_t width = n < 0 ? 0 : static_cast<std::size_t>(n);
    // Longer texts leave here, so the unsigned subtraction below cannot wrap. "7" with n = 3 gets
    // two blanks in front, and a negative n gives an empty text.
    if (length > width) {
        return f_Direita(text, n);
    }
    return std::string(width - length, ' ') + std::string(text);
}

std::string f_SubstituiTudo(std::string_view text, std::string_view old_text,
                            std::string_view new_text) {
    if (old_text.empty()) {
        return std::string(text);
    }
    // Upper-casing keeps byte lengths, so offsets found in the upper-case copy fit the original.
    const std::string upper_text = to_upper(text);
    const std::string upper_old = to_upper(old_text);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = upper_text.find(upper_old, pos);
        if (found == std::string::npos) {
            break;
        }
        // Unmatched stretches are copied from the original text, so their letter case survives.
        out.append(text.substr(pos, found - pos));
        out.append(new_text);
        // Moves past the match in the source, not in the output, so replacing "a" by "aa" ends:
        // "aXa" gives "aaXaa".
        pos = found + old_text.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string f_SoCaracteresValidos(std::string_view text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), is_plain_name_char);
    return out;
}

std::string f_NomeValido(std::string_view text) {
    std::string out;
    bool first = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char ch = utf8_char_at(text, pos);
        // Moving by the character's length yields one output character per input character, and
        // the loop ends only if that length is at least 1.
        pos += ch.length;
        const char32_t c = ch.code_point;
        // A leading digit fails this test and is not in the accent table, so it becomes "_":
        // "9ção1" gives "_cao1".
        if (is_ascii_letter(c) || c == '_' || (is_digit(c) && !first)) {
            out += static_cast<char>(c);
        } else {
            const auto* accented =
                std::find_if(kAccentedLetters.begin(), kAccentedLetters.end(),
                             [c](const AccentedLetter& a) { return a.letter == c; });
            out += accented != kAccentedLetters.end() ? accented->plain : '_';
        }
        first = false;
    }
    return out;
}

std::string f_SimNao(bool value) {
    return value ? "Sim" : "Não";
}

bool f_EhSim(std::string_view text) {
    // An empty text would be found at position 0 of the list and count as yes, hence the separate
    // test.
    if (text.empty() || !is_valid_utf8(text)) {
        return false;
    }
    return kYesWords.find(to_upper(text)) != std::string_view::npos;
}

} // namespace qorvex
