/*
 * Checks case conversion of UTF-8 text for accented Latin letters, for characters that must stay
 * as they are, and for broken byte sequences. The converted text keeps the byte length of the
 * original.
 */
#include <gtest/gtest.h>

#include "shared/text_case.h"

namespace qorvex {
namespace {

TEST(TextCase, LatinLettersOfTheSupportedLanguages) {
    const std::pair<const char*, const char*> pairs[] = {
        {"ação", "AÇÃO"},
        {"não", "NÃO"},
        {"école élève", "ÉCOLE ÉLÈVE"},
        {"città più", "CITTÀ PIÙ"},
        {"año", "AÑO"},
        {"cœur", "CŒUR"},
        {"ÿ", "Ÿ"},
        {"abc xyz 09", "ABC XYZ 09"},
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(to_upper(lower), upper);
        EXPECT_EQ(to_lower(upper), lower);
        EXPECT_TRUE(equals_ignore_case(lower, upper));
    }
}

TEST(TextCase, OtherCharactersAndStrayBytesAreKept) {
    EXPECT_EQ(to_upper("straße ×÷ µ"), "STRAßE ×÷ µ");
    // A lone lead byte 0xC3 is copied and does not swallow the "z" after it, which is still
    // converted.
    EXPECT_EQ(to_upper("a\xC3z\xFF"), "A\xC3Z\xFF");
    EXPECT_EQ(to_lower("日本 Ω"), "日本 Ω");
    EXPECT_FALSE(equals_ignore_case("a", "b"));
}

// Offsets found in the converted text are used on the original one.
TEST(TextCase, ConversionKeepsEveryByteOffset) {
    const std::string text = "Ação-ÿœ Ÿ\xC3\x28 x";
    EXPECT_EQ(to_upper(text).size(), text.size());
    EXPECT_EQ(to_lower(text).size(), text.size());
}

TEST(TextCase, AsciiOnlyUpperCase) {
    // Only a to z change, so "ç" and "ã" stay in lower case between converted letters.
    EXPECT_EQ(to_upper_ascii("ação x"), "AçãO X");
}

} // namespace
} // namespace qorvex
