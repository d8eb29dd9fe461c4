#include <random>

#include <gtest/gtest.h>

#include "shared/text_escape.h"

namespace qorvex {
namespace {

TEST(Escapa, BackslashAndControlBytesBecomeThreeDigitCodes) {
    EXPECT_EQ(f_Escapa("linha 1\r\nlinha 2"), "linha 1\\#013\\#010linha 2");
    EXPECT_EQ(f_Escapa("C:\\dir\t"), "C:\\#092dir\\#009");
    EXPECT_EQ(f_Escapa(std::string("a\0b", 3)), "a\\#000b");
    EXPECT_EQ(f_Escapa("ação #1"), "ação #1");
}

// Random texts made mostly of the characters that matter to the escape syntax.
TEST(Escapa, RoundTripHoldsForArbitraryBytes) {
    std::mt19937 random(20240115);
    const std::string tricky = "\\#$0129AFaf\r\n\t\x1F ";
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<int> any_byte(0, 255);
    std::uniform_int_distribution<std::size_t> tricky_index(0, tricky.size() - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) {
            text += pick(random) == 0 ? static_cast<char>(any_byte(random))
                                      : tricky[tricky_index(random)];
        }
        const std::string escaped = f_Escapa(text);
        ASSERT_EQ(escaped.find_first_of("\r\n"), std::string::npos);
        ASSERT_EQ(f_DesEscapa(escaped), text) << escaped;
    }
}

TEST(DesEscapa, DecodesAndStopsAtABadEscape) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\#013\\#010b", "a\r\nb"},
        {"\\#65\\#9x", "A\tx"}, // fewer than three digits
        {"\\#0651", "A1"},      // at most three digits
        {"\\#$41\\#$9", "A\t"}, // "$" and one or two hex digits
        {"\\#$4G", "\x04G"},
        {"\\#092#065", "\\#065"},                // the decoded "\" is not read again
        {"x\\#abc\\#065", "x\\#abc\\#065"},      // no digit: the rest stays as it is
        {"x\\#$ff\\#065", "x\\#$ff\\#065"},      // hex digits must be upper case
        {"\\#065\\#256\\#065", "A\\#256\\#065"}, // 256 or more ends the decoding
        {"\\#", "\\#"},
        {"\\#$", "\\#$"},
        {"a\\b#", "a\\b#"},
        {"\\#231", "ç"}, // codes 128-255 are Latin-1 characters in UTF-8
        {"\\#$E7", "ç"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(f_DesEscapa(text), expected) << text;
    }
}

TEST(TrocaControles, EveryControlByteReplaced) {
    EXPECT_EQ(f_TrocaControles("a\r\nb\tç", "|"), "a||b|ç");
    EXPECT_EQ(f_TrocaControles("a\nb", ""), "ab");
}

TEST(CodificaUrl, SafeCharactersStayOthersAreEncoded) {
    EXPECT_EQ(f_CodificaUrl("C0A80001!ctx!Usr Name!12", ""), "C0A80001!ctx!Usr+Name!12");
    EXPECT_EQ(f_CodificaUrl("a/b:c", ""), "a%2Fb%3Ac");
    EXPECT_EQ(f_CodificaUrl("a/b:c", "/"), "a/b%3Ac");
    EXPECT_EQ(f_CodificaUrl("ç", ""), "%C3%A7");
    EXPECT_EQ(f_CodificaUrl("ç", "ç"), "%C3%A7");
    EXPECT_EQ(f_CodificaUrl("%+", ""), "%25%2B");
}

} // namespace
} // namespace qorvex
