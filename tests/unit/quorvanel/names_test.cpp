/*
 * Checks the rules for names: which strings may stand as a stored file name or an account name,
 * how a path from a server is cut down to a bare name, how the names of reception temporaries are
 * kept apart from both, and how upper-casing and file masks treat names. The cases share no state,
 * and text outside ASCII is taken as UTF-8 bytes.
 */
#include <vector>

#include <gtest/gtest.h>

#include "quorvanel/names.h"

namespace qorvex::quorvanel {
namespace {

TEST(Names, PlainFileNamesOnly) {
    EXPECT_TRUE(is_plain_file_name("NOTA 1.xml"));
    EXPECT_TRUE(is_plain_file_name("relatório.txt"));
    // The explicit length 3 matters: built from the bare literal, the string would stop at the NUL
    // and be the acceptable name "a".
    for (const std::string& bad : std::vector<std::string>{
             "", ".", "..", "a/b", "a\\b", std::string("a\0b", 3), "a\nb", std::string(256, 'x')}) {
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
    }
}

TEST(Names, NamesThatReadAsSomethingElseAreRefused) {
    for (const std::string& bad :
         std::vector<std::string>{"fatura\u202Efdp.exe", // right-to-left override
                                  "a\u200Bb.txt",        // zero-width space
                                  "\uFEFFnota.txt",      // byte order mark in front
                                  "a\u2066b\u2069.txt",  // isolate
                                  "a\u0085b.txt",        // C1 next line
                                  "a\x7f.txt", " ", "   ", "\u00A0\u3000", "a\u2028b"}) {
        EXPECT_FALSE(is_plain_file_name(bad)) << bad;
        EXPECT_FALSE(is_account_name(bad)) << bad;
    }
    // A leading blank is accepted, though a name of blanks alone is not, and so are bytes that are
    // not valid UTF-8, as in the last case.
    for (const std::string& good : std::vector<std::string>{" a.txt", "nota fiscal.xml", "日本.txt",
                                                            "ação", "\xE9t\xE9.txt"}) {
        EXPECT_TRUE(is_plain_file_name(good)) << good;
    }
    EXPECT_TRUE(is_account_name("JOÃO"));
}

TEST(Names, ServerNamesAreReducedToTheirLastComponent) {
    EXPECT_EQ(plain_file_name("../../etc/passwd"), "passwd");
    EXPECT_EQ(plain_file_name("C:\\dados\\a.txt"), "a.txt");
    // The last component here is what follows the final slash, which is nothing; in the next case
    // it is "..", which also comes back empty, so callers must be ready for an empty result.
    EXPECT_EQ(plain_file_name("/abs/"), "");
    EXPECT_EQ(plain_file_name("x/.."), "");
    EXPECT_EQ(plain_file_name("ok.txt"), "ok.txt");
}

// The reception temporaries' names are ones no received file can take: refused as stored names,
// never left by plain_file_name, and a legal look-alike is not one of them.
TEST(Names, ReceptionTemporariesCannotBeReceivedNames) {
    const std::string own =
        std::string(reception_temporary_prefix) + "0123456789abcdef" + reception_temporary_suffix;
    EXPECT_TRUE(is_reception_temporary_name(own));
    EXPECT_FALSE(is_plain_file_name(own));
    EXPECT_NE(plain_file_name(own), own);
    // Near misses: another prefix, the reduced form of the name, one character short, one too
    // many, and upper-case hex digits.
    for (const std::string& other :
         std::vector<std::string>{".qvx-0123456789abcdef.part", plain_file_name(own),
                                  own.substr(0, own.size() - 1), own + "x",
                                  std::string(reception_temporary_prefix) + "0123456789ABCDEF" +
                                      reception_temporary_suffix}) {
        EXPECT_FALSE(is_reception_temporary_name(other)) << other;
    }
}

TEST(Names, UpperCaseCoversLatinLetters) {
    // The division sign lies among the lower-case Latin-1 letters but is no letter; shifting that
    // whole range by 0x20 would turn it into a multiplication sign.
    EXPECT_EQ(upper_name("joão-ç÷"), "JOÃO-Ç÷");
}

TEST(Names, WindowsMasks) {
    // A final ".*" also matches a name without a dot, and an empty mask matches "x". In "a*b*c"
    // the stars take "xx" and "yy". "?" stands for one byte, so the two-byte "é" is not matched.
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "noext", true},
        {"*.xml", "A.XML", true},
        {"nota?.xml", "nota12.xml", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"data.*", "data", true},
        {"", "x", true},
        {"*a", "bbb", false},
        {"?", "é", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mask_matches(c.mask, c.name), c.match) << c.mask << " " << c.name;
    }
}

} // namespace
} // namespace qorvex::quorvanel
