/*
 * Fixes the rules of the text helpers: yes/no words, splitting into fields, cleaning names,
 * replacing, searching and aligning. Positions and field numbers count from 1, and 0 means not
 * found. Much of the data holds accented letters, because the helpers must treat a UTF-8 character
 * as one unit although it takes several bytes. The tests keep no state between them.
 */
#include <gtest/gtest.h>

#include "shared/text.h"
#include "shared/text_fields.h"

namespace qorvex {
namespace {

TEST(EhSim, YesWordsAndTheirFragmentsInAnyCase) {
    struct Case {
        const char* text;
        bool yes;
    };
    // Fragments such as "er" count as yes, and so does "Sim" with a trailing blank, but an extra
    // letter or sign does not. Case is ignored for accented letters too: "SÌ" matches "sì". The
    // lone byte 0xCC is not a complete UTF-8 character and must give false.
    const Case cases[] = {
        {"Sim", true},   {"sim", true},  {"S", true},     {"1", true},     {"ok", true},
        {"Oui", true},   {"sì", true},   {"SÌ", true},    {"er", true},    {"verdade", true},
        {"", false},     {"Não", false}, {"NÃO", false},  {"0", false},    {"N", false},
        {"simm", false}, {"Sim ", true}, {"\xCC", false}, {"yes!", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_EhSim(c.text), c.yes) << '"' << c.text << '"';
    }
}

TEST(SimNao, WritesTheWords) {
    EXPECT_EQ(f_SimNao(true), "Sim");
    EXPECT_EQ(f_SimNao(false), "Não");
}

// One text with what two functions make of it. The count is held apart from the fields because the
// two can differ: ";;a;b" yields the fields "a" and "b", yet counts 4.
struct FieldCase {
    const char* text;
    char separator;
    std::vector<std::string> fields; // f_Palavra 1..n, then "" past the end
    int count;                       // f_QtdPalavras
};

TEST(Palavra, FieldsAndCounts) {
    // Runs of blanks act as one separator, while two semicolons in a row enclose an empty field.
    // Leading semicolons are skipped when fields are fetched but still counted.
    const FieldCase cases[] = {
        {"  um   dois  tres ", ' ', {"um", "dois", "tres"}, 3},
        {"um", ' ', {"um"}, 1},
        {"", ' ', {}, 0},
        {"    ", ' ', {}, 0},
        {"a;;b", ';', {"a", "", "b"}, 3},
        {";;a;b", ';', {"a", "b"}, 4},
        {"a;b;", ';', {"a", "b", ""}, 3},
        {"Sim,0,59,0", ',', {"Sim", "0", "59", "0"}, 4},
        {"   ", ';', {"   "}, 0}, // a field, yet not counted
        {" x ", ';', {" x "}, 1},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(f_Palavra(c.text, static_cast<int>(i) + 1, c.separator), c.fields[i]);
        }
        // Both past the end and at index 0 the answer is "", the same as for a real empty field,
        // so callers need the count to tell them apart.
        EXPECT_EQ(f_Palavra(c.text, static_cast<int>(c.fields.size()) + 1, c.separator), "");
        EXPECT_EQ(f_Palavra(c.text, 0, c.separator), "");
        EXPECT_EQ(f_QtdPalavras(c.text, c.separator), c.count);
    }
}

TEST(IndPalavra, FirstEqualFieldOrZero) {
    EXPECT_EQ(f_IndPalavra("a;b;c;b", "b", ';'), 2);
    EXPECT_EQ(f_IndPalavra("a;b;c", "B", ';'), 0);
    EXPECT_EQ(f_IndPalavra("a;;c", "", ';'), 2);
    EXPECT_EQ(f_IndPalavra("  x  y", "y", ' '), 2);
    EXPECT_EQ(f_IndPalavra("", "", ';'), 0);
}

TEST(NomeValido, MakesIdentifierLikeNames) {
    // A character with no plain letter becomes one underscore however many bytes it has, so "日本"
    // gives two. Bytes that are not valid UTF-8 give one underscore each. A leading digit is
    // replaced as well, as in "1a tarefa".
    const std::pair<const char*, const char*> cases[] = {
        {"Tarefa_1", "Tarefa_1"},
        {"1a tarefa", "_a_tarefa"},
        {"Ação nº 2", "Acao_n__2"},
        {"Conexão-º", "Conexao__"},
        {"ÜBER ñ Ç", "UBER_n_C"},
        {"日本", "__"},
        {"a\xFF"
         "b",
         "a_b"},
        {"\xC0\xAF", "__"},      // an overlong form is two stray bytes
        {"\xED\xA0\x80", "___"}, // so is an encoded surrogate
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(f_NomeValido(text), expected) << text;
    }
}

TEST(SoCaracteresValidos, KeepsPlainNameCharactersOnly) {
    EXPECT_EQ(f_SoCaracteresValidos("a-b c!#$%()@_Z9ç&*"), "abc!#$%()@_Z9");
}

TEST(SubstituiTudo, IgnoresCaseAndNeverRescansItsOwnOutput) {
    EXPECT_EQ(f_SubstituiTudo("[UserId]:[userid]", "[USERID]", "ana"), "ana:ana");
    // The inserted text contains the searched one: it must not be replaced again.
    EXPECT_EQ(f_SubstituiTudo("aXa", "a", "aa"), "aaXaa");
    // The match at the first two letters is used up and the search goes on after it, leaving a
    // single "a" that cannot match: "a" + "a".
    EXPECT_EQ(f_SubstituiTudo("aaa", "aa", "a"), "aa");
    EXPECT_EQ(f_SubstituiTudo("AÇÃO e ação", "ação", "x"), "x e x");
    EXPECT_EQ(f_SubstituiTudo("abc", "", "x"), "abc");
    EXPECT_EQ(f_SubstituiTudo("abc", "b", ""), "ac");
}

TEST(PosDesde, OneBasedFromStart) {
    EXPECT_EQ(f_PosDesde("b", "abcabc", 1), 2);
    EXPECT_EQ(f_PosDesde("b", "abcabc", 3), 5);
    EXPECT_EQ(f_PosDesde("b", "abcabc", 6), 0);
    // A start below 1 is treated as 1.
    EXPECT_EQ(f_PosDesde("b", "abcabc", 0), 2);
    EXPECT_EQ(f_PosDesde("", "abc", 1), 0);
    EXPECT_EQ(f_PosDesde("c", "abc", 99), 0);
}

TEST(DireitaAlinhaDireita, CountCharactersNotBytes) {
    EXPECT_EQ(f_Direita("ação", 2), "ão");
    EXPECT_EQ(f_Direita("ab", 5), "ab");
    EXPECT_EQ(f_Direita("ab", -1), "");
    // "ão" is three bytes but two characters, so a width of 4 needs two blanks; counting bytes
    // would add only one.
    EXPECT_EQ(f_AlinhaDireita("ão", 4), "  ão");
    EXPECT_EQ(f_AlinhaDireita("abcdef", 3), "def");
    EXPECT_EQ(f_AlinhaDireita("abc", 3), "abc");
}

TEST(Blanks, TrimRepeatCount) {
    EXPECT_EQ(f_TiraBrancosEsq("  a b  "), "a b  ");
    EXPECT_EQ(f_TiraBrancosDir("  a b  "), "  a b");
    EXPECT_EQ(f_TiraBrancos("  a b  "), "a b");
    EXPECT_EQ(f_TiraBrancos("   "), "");
    EXPECT_EQ(f_Repete('-', 3), "---");
    EXPECT_EQ(f_Repete('-', -2), "");
    EXPECT_EQ(f_ContaCaracter(';', "a;b;;c"), 3);
}

} // namespace
} // namespace qorvex
