#include <filesystem>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "transports/template/alt_file.h"

namespace qorvex::transports {
namespace {

namespace fs = std::filesystem;

TEST(AltFile, ReplacesMacrosIgnoringOnlyAsciiCase) {
    struct Case {
        const char* text;
        const char* macro;
        const char* substitute;
        int count;
        const char* result;
    } cases[] = {
        {"//A [ArquivoDados]\n//B [ARQUIVODADOS] [arquivodados]", "[ArquivoDados]", "X.Y", 3,
         "//A X.Y\n//B X.Y X.Y"},
        // Accented letters are not folded: "Ç" does not match "ç".
        {"[Seção] [SEçãO] [SEÇÃO]", "[Seção]", "ok", 2, "ok ok [SEÇÃO]"},
        // A substitute holding the macro is inserted once and never searched again.
        {"a[T]b[t]c", "[T]", "<[T]>", 2, "a<[T]>b<[T]>c"},
        {"x[T]y[T]z", "[T]", "", 2, "xyz"},
        {"x[T]y", "", "nada", 0, "x[T]y"},
        {"macro partida [Tare\nfa]", "[Tarefa]", "t", 0, "macro partida [Tare\nfa]"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        test::write_text(dir.file("modelo.jcl"), c.text);
        t_AltFile alt;
        ASSERT_EQ(alt.f_LerModelo(dir.file("modelo.jcl")), 0);
        EXPECT_EQ(alt.f_SubstituiMacroEx(c.macro, c.substitute), c.count);
        EXPECT_EQ(alt.content(), c.result);
    }
}

TEST(AltFile, ResultCodesOfReadingAndSaving) {
    test::TempDir dir;
    t_AltFile alt;
    EXPECT_EQ(alt.f_LerModelo(dir.file("falta.jcl")), 5);
    EXPECT_EQ(alt.f_LerModelo(dir.path().string()), 98); // a folder cannot be read as a file

    // Bytes that are not text survive a load and a save untouched.
    const std::string bytes("\x00\xff\r\n\x80 sem macros \xc3\xa7", 18);
    test::write_text(dir.file("bin.jcl"), bytes);
    ASSERT_EQ(alt.f_LerModelo(dir.file("bin.jcl")), 0);
    ASSERT_EQ(alt.f_SalvaArquivo(dir.file("saida.jcl")), 0);
    EXPECT_EQ(test::read_text(dir.file("saida.jcl")), bytes);

    // An existing file is never overwritten; a missing folder fails with 98.
    test::write_text(dir.file("existe.jcl"), "antigo");
    EXPECT_EQ(alt.f_SalvaArquivo(dir.file("existe.jcl")), 82);
    EXPECT_EQ(test::read_text(dir.file("existe.jcl")), "antigo");
    EXPECT_EQ(alt.f_SalvaArquivo(dir.file("nao/existe.jcl")), 98);

    // A missing template keeps what was loaded; an empty one leaves nothing to save.
    EXPECT_EQ(alt.f_LerModelo(dir.file("falta.jcl")), 5);
    EXPECT_EQ(alt.content(), bytes);
    test::write_text(dir.file("vazio.jcl"), "");
    ASSERT_EQ(alt.f_LerModelo(dir.file("vazio.jcl")), 0);
    EXPECT_EQ(alt.f_SalvaArquivo(dir.file("novo.jcl")), 99);
    EXPECT_FALSE(fs::exists(dir.file("novo.jcl")));
}

} // namespace
} // namespace qorvex::transports
