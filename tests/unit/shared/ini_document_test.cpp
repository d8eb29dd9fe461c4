/*
 * Checks the ini document, which parses a text, answers lookups by section and key, and writes
 * changes back while leaving the other lines as they were. Names are compared without regard to
 * letter case, accented letters included, and blocks with the same section name are read as one
 * section. Tests compare the serialized text exactly, so a change in blanks, line ends or the
 * place of a new key shows up.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ini_document.h"

namespace qorvex {
namespace {

using std::nullopt;

TEST(IniDocument, ReadsWithProfileStringRules) {
    // Each line tests one reading rule. "[geral]" near the end repeats the first section, and
    // "[broken" lacks its bracket, so it is no header and "after" still belongs to "[geral]". The
    // last line has no line end and must be read all the same.
    const std::string text = "; comentário\r\n"
                             "stray=before any section\r\n"
                             "[Geral]\r\n"
                             "Nome = Valor com brancos   \r\n"
                             "Tabbed=\tv\t\r\n"
                             "Quoted=\"  with blanks  \"\r\n"
                             "Single='x'\r\n"
                             "Mismatch=\"abc'\r\n"
                             "OnlyQuote=\"\r\n"
                             "Empty=\r\n"
                             "Inline=2   ; not a comment\r\n"
                             "Equals=a=b\r\n"
                             "dup=first\r\n"
                             "DUP=second\r\n"
                             "#hash=comment\r\n"
                             ";semi=comment\r\n"
                             "no equals here\r\n"
                             "=novalue\r\n"
                             " [ Spaced Section ] trailing text\r\n"
                             "  Key2  =  v2\r\n"
                             "[Ação]\r\n"
                             "chave=ç\r\n"
                             "[geral]\r\n"
                             "later=from second block\r\n"
                             "dup=third\r\n"
                             "[broken\r\n"
                             "after=broken header";
    const IniDocument doc = IniDocument::parse(text);
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // The first "dup" wins over the later ones, even across blocks. Quotes are removed only as a
    // matching pair, so "\"abc'" and a lone quote stay. A blank and ';' inside a value do not
    // start a comment.
    const Case cases[] = {
        {"Geral", "Nome", "Valor com brancos"},
        {"GERAL", "nome", "Valor com brancos"},
        {" Geral ", " Nome ", "Valor com brancos"},
        {"Geral", "Tabbed", "v"},
        {"Geral", "Quoted", "  with blanks  "},
        {"Geral", "Single", "x"},
        {"Geral", "Mismatch", "\"abc'"},
        {"Geral", "OnlyQuote", "\""},
        {"Geral", "Empty", ""},
        {"Geral", "Inline", "2   ; not a comment"},
        {"Geral", "Equals", "a=b"},
        {"Geral", "dup", "first"},
        {"Geral", "later", "from second block"},
        {"Geral", "after", "broken header"},
        {"Geral", "#hash", nullopt},
        {"Geral", ";semi", nullopt},
        {"Geral", "no equals here", nullopt},
        {"Geral", "", nullopt},
        {"Geral", "stray", nullopt},
        {"Spaced Section", "key2", "v2"},
        {"AÇÃO", "CHAVE", "ç"},
        {"broken", "after", nullopt},
        {"Missing", "Nome", nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(doc.get(c.section, c.key), c.value);
        // The default stands in for a missing key alone: "Empty" exists, so it reads as "" and not
        // as "dflt".
        EXPECT_EQ(doc.read(c.section, c.key, "dflt"), c.value.value_or("dflt"));
    }
    // A section is listed once, as first spelled, and so is a key: "dup" occurs three times in the
    // text. Keys of the second block follow those of the first.
    EXPECT_EQ(doc.section_names(), (std::vector<std::string>{"Geral", "Spaced Section", "Ação"}));
    EXPECT_EQ(
        doc.key_names("GERAL"),
        (std::vector<std::string>{"Nome", "Tabbed", "Quoted", "Single", "Mismatch", "OnlyQuote",
                                  "Empty", "Inline", "Equals", "dup", "later", "after"}));
    EXPECT_TRUE(doc.has_section("ação"));
    EXPECT_FALSE(doc.has_section("broken"));
    // Junk lines, comments and repeated keys are not lost in parsing.
    EXPECT_EQ(doc.serialize(), text);
}

TEST(IniDocument, SerializesUntouchedTextByteForByte) {
    // Texts with unusual line ends, blanks or bytes. The one with a zero byte states its length,
    // 12, because a string built from a plain literal would stop at that byte.
    const std::string texts[] = {
        "",
        "\n\n",
        "\xEF\xBB\xBF[S]\r\nk=v\r\n",
        "[S]\nk=v",
        "[S]\r\nlone\rcr=1\r\nmixed=2\n",
        std::string("[S]\nnul=a\0b\n", 12),
        "  [S]  \n\t k \t = \t v \t \n",
    };
    for (const auto& text : texts) {
        EXPECT_EQ(IniDocument::parse(text).serialize(), text);
    }
    // The byte order mark must not become part of the first line, or "[S]" would not be seen as a
    // header.
    EXPECT_EQ(IniDocument::parse("\xEF\xBB\xBF[S]\r\nk=v\r\n").get("S", "k"), "v");
}

TEST(IniDocument, WritesKeepEveryOtherLineAndTheFilesLineEnds) {
    IniDocument doc = IniDocument::parse("; Configuração\n"
                                         "[A]\n"
                                         "x = 1\n"
                                         "junk line\n"
                                         "\n"
                                         "[B]\n"
                                         "y=2\n"
                                         "; trailing comment\n"
                                         "\n"
                                         "[C]\n"
                                         "z=3");
    // The line keeps the file's spelling "x", but the blanks around '=' go: "x = 1" becomes
    // "x=10".
    EXPECT_TRUE(doc.set("a", "X", "10"));
    // A new key goes after the section's last line that is not blank, here "junk line", so the
    // blank line still separates the sections.
    EXPECT_TRUE(doc.set("A", "new", "n"));
    // "z=3" ends the text without a line end and has to get one before "w=4" can follow.
    EXPECT_TRUE(doc.set("C", "w", "4"));
    // A new section goes to the end after a blank line. The blanks around the value are written,
    // but reading trims them, as the lookup below shows.
    EXPECT_TRUE(doc.set("D", "k", " spaced "));
    EXPECT_EQ(doc.serialize(), "; Configuração\n"
                               "[A]\n"
                               "x=10\n"
                               "junk line\n"
                               "new=n\n"
                               "\n"
                               "[B]\n"
                               "y=2\n"
                               "; trailing comment\n"
                               "\n"
                               "[C]\n"
                               "z=3\n"
                               "w=4\n"
                               "\n"
                               "[D]\n"
                               "k= spaced \n");
    EXPECT_EQ(doc.get("d", "K"), "spaced");
    EXPECT_EQ(doc.refused_writes(), 0);
}

TEST(IniDocument, NewDocumentsEndLinesWithCrLf) {
    // An empty document has no line ends of its own to follow. The first section also gets no
    // blank line before it, while the second does.
    IniDocument doc;
    EXPECT_TRUE(doc.set("Geral", "Ativo", "Sim"));
    EXPECT_TRUE(doc.set("Geral", "Pasta", "/data"));
    EXPECT_TRUE(doc.set("Outra", "k", ""));
    EXPECT_EQ(doc.serialize(), "[Geral]\r\nAtivo=Sim\r\nPasta=/data\r\n\r\n[Outra]\r\nk=\r\n");
}

TEST(IniDocument, ErasesKeysAndSectionsInEveryBlock) {
    const std::string text = "[S]\r\nk=1\r\nK=dup\r\nother=o\r\n[T]\r\nt=1\r\n[s]\r\nk=2\r\n";
    IniDocument keys = IniDocument::parse(text);
    // Removes "k=1", "K=dup" and "k=2" together. If one were left, the next lookup would find it
    // and the key would seem to come back.
    EXPECT_TRUE(keys.erase_key("s", "K"));
    EXPECT_EQ(keys.get("S", "k"), nullopt);
    // The second block is now empty, but its header stays.
    EXPECT_EQ(keys.serialize(), "[S]\r\nother=o\r\n[T]\r\nt=1\r\n[s]\r\n");
    // False means there was nothing to remove, whether the key or the whole section is missing.
    EXPECT_FALSE(keys.erase_key("S", "k"));
    EXPECT_FALSE(keys.erase_key("Missing", "k"));
    // After a removal, new keys still land in the first block.
    EXPECT_TRUE(keys.set("S", "k", "new"));
    EXPECT_EQ(keys.serialize(), "[S]\r\nother=o\r\nk=new\r\n[T]\r\nt=1\r\n[s]\r\n");

    IniDocument sections = IniDocument::parse(text);
    // Both blocks go, along with the keys in them.
    EXPECT_TRUE(sections.erase_section("S"));
    EXPECT_FALSE(sections.has_section("s"));
    EXPECT_EQ(sections.serialize(), "[T]\r\nt=1\r\n");
    EXPECT_EQ(sections.get("T", "t"), "1");
    EXPECT_FALSE(sections.erase_section("S"));
}

TEST(IniDocument, RefusesWhatWouldNotReadBackFromOneLine) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Any of these would read back as something else: ']' would end the header early, '=' would
    // split the key, a leading '[', ';' or '#' would make the line a header or a comment, and a
    // line break would make two lines of one.
    const Case refused[] = {
        {"", "k", "v"},   {"  ", "k", "v"},  {"S]", "k", "v"},   {"S\n", "k", "v"},
        {"S", "", "v"},   {"S", "k=1", "v"}, {"S", "[k", "v"},   {"S", ";k", "v"},
        {"S", "#k", "v"}, {"S", "k\r", "v"}, {"S", "k", "a\nb"}, {"S", "k", "a\rb"},
    };
    const std::string text = "[S]\r\nk=old\r\n";
    IniDocument doc = IniDocument::parse(text);
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(doc.set(c.section, c.key, c.value));
    }
    // Each refusal is counted once, and the text stays as it was.
    EXPECT_EQ(doc.refused_writes(), static_cast<int>(std::size(refused)));
    EXPECT_EQ(doc.serialize(), text);
}

TEST(IniDocument, LongValuesReadWhole) {
    std::string accented; // 6,011 letters, 12,022 bytes
    for (int i = 0; i < 6011; ++i) {
        accented += "ã";
    }
    IniDocument doc;
    ASSERT_TRUE(doc.set("S", "long", std::string(70000, 'a')));
    ASSERT_TRUE(doc.set("S", "accent", accented));
    // Parses the written text again, so the long values have to survive both writing and reading.
    // 70,000 bytes is more than a 16-bit length can hold, and the accented value has twice as many
    // bytes as letters.
    const IniDocument again = IniDocument::parse(doc.serialize());
    EXPECT_EQ(again.read("S", "long", ""), std::string(70000, 'a'));
    EXPECT_EQ(again.read("S", "accent", ""), accented);
    EXPECT_EQ(again.read("S", "missing", "padrão"), "padrão");
}

} // namespace
} // namespace qorvex
