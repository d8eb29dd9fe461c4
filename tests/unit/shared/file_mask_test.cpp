/*
 * Pins down two wildcard matchers with tables of text, mask and expected answer. f_ComparaMascara
 * can respect or ignore letter case and can report to a listener what the wildcards took;
 * matches_file_mask ignores case and adds special rules for dots in a mask.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/file_mask.h"

namespace qorvex {
namespace {

TEST(ComparaMascara, WildcardsAndLetterCase) {
    struct Case {
        const char* text;
        const char* mask;
        bool case_sensitive;
        bool matches;
    };
    // An empty text or an empty mask gives no match, even for "*". In "abcbd" with "a*bd" the star
    // must take "bc", because stopping at the first "b" leaves "cbd" against "bd".
    const Case cases[] = {
        {"Erros_20240115_Dwn.txt", "Erros_????????_*.txt", false, true},
        {"erros_2024011_Dwn.txt", "ERROS_????????_*.TXT", false, false},
        {"arquivo.TXT", "*.txt", false, true},
        {"arquivo.TXT", "*.txt", true, false},
        {"AÇÃO.dat", "ação*", false, true},
        {"AÇÃO.dat", "ação*", true, false},
        {"ç", "?", true, true}, // one UTF-8 character, two bytes
        {"abc", "a*b*c*", true, true},
        {"abcbd", "a*bd", true, true}, // needs the "*" to give back
        {"aXbXc", "*X*X*", true, true},
        {"abc", "a?", true, false},
        {"abc", "**", true, true},
        {"", "*", true, false},
        {"abc", "", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_ComparaMascara(c.text, c.mask, c.case_sensitive), c.matches)
            << c.text << " ~ " << c.mask;
    }
}

TEST(ComparaMascara, ListenerHearsWhatEachWildcardAbsorbed) {
    std::vector<std::string> runs;
    const auto listen = [&runs](std::string_view run) { runs.emplace_back(run); };
    // The star reports "Ação" in the text's own case, and the two question marks report
    // separately, in mask order.
    ASSERT_TRUE(f_ComparaMascara("DA_Ação_07.ini", "da_*_??.INI", false, listen));
    EXPECT_EQ(runs, (std::vector<std::string>{"Ação", "0", "7"}));

    runs.clear();
    // The first star takes the shortest run that works, "bc", which leaves the second "bd" for the
    // last star.
    ASSERT_TRUE(f_ComparaMascara("abcbdbd", "a*bd*", true, listen));
    EXPECT_EQ(runs, (std::vector<std::string>{"bc", "bd"}));

    runs.clear();
    // A failed match reports nothing, although the star had text to try.
    EXPECT_FALSE(f_ComparaMascara("abc", "a*x", true, listen));
    EXPECT_TRUE(runs.empty());
}

TEST(FileMask, RulesOfFolderScans) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // "*.*" also matches names without a dot, while "*." matches only those. A final dot in the
    // mask stands for no extension, so "abc." matches "abc". A question mark needs one character,
    // so "?.txt" rejects ".txt".
    const Case cases[] = {
        {"relatorio.txt", "*.*", true},
        {"LEIAME", "*.*", true},
        {"arquivo.TXT", "*.txt", true},
        {"Ação.Txt", "AÇÃO.*", true},
        {"Ação", "ação.*", true},
        {"relatorio.txt.bak", "*.txt", false},
        {"DA0001.ini", "DA*.ini", true},
        {"UA0001.ini", "DA*.ini", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {".txt", "?.txt", false},
        {"LEIAME", "*.", true},
        {"leia.me", "*.", false},
        {"abc", "abc.", true},
        {"abc", "**", true},
        {"abc", "", false},
        {"abc", "...", false},
        {"", "*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_file_mask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
    }
}

} // namespace
} // namespace qorvex
