/*
 * Checks the scrambler from the raw byte cipher up to the key file that replaces its settings. A
 * key holds three 16-bit numbers, the starting state, a multiplier and an addend, and each output
 * byte feeds the state used for the next. The text form puts a marker and hex digits around the
 * cipher, and keys can also be derived from a text. The fixed key and the pad byte are
 * process-wide, so the key file tests reset them afterwards.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include <gtest/gtest.h>

#include "shared/scrambler.h"
#include "shared/scrambler_keys.h"
#include "shared/text_fields.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;

TEST(Scrambler, KnownVectorsFollowTheStateRecurrence) {
    // state 0x0102: 'A' ^ 0x01 = 0x40; state = (0x0102 + 0x40) * 3 + 4 = 0x03CA
    //               'B' ^ 0x03 = 0x41; state = (0x03CA + 0x41) * 3 + 4 = 0x0C25
    //               'C' ^ 0x0C = 0x4F
    const ScramblerKey key{0x0102, 0x0003, 0x0004};
    EXPECT_EQ(f_Embaralha("ABC", key), "\x40\x41\x4F");
    // The text form is the marker "þ" followed by two upper-case hex digits for each scrambled
    // byte.
    EXPECT_EQ(encode_scrambled_text("ABC", key), "þ40414F");
    // (0xFF00 + 0xFF) * 0xFFFF + 0xFFFF = 0xFFFF0000: the state wraps to 0.
    const ScramblerKey wrapping{0xFF00, 0xFFFF, 0xFFFF};
    // The first zero byte shows the high byte of the state, 0xFF, and the second shows 0x00 after
    // the wrap. The expected string needs its explicit length because it contains a zero byte.
    EXPECT_EQ(f_Embaralha(std::string(2, '\0'), wrapping), std::string("\xFF\x00", 2));
}

TEST(Scrambler, RoundTripsAndEveryByteDependsOnTheEarlierOnes) {
    // The fixed seed gives the same keys and texts on each run with the same library. Lengths
    // cycle from 0 to 39, so the empty text is covered too.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> word(0, 65535);
    for (int round = 0; round < 500; ++round) {
        const ScramblerKey key{static_cast<std::uint16_t>(word(random)),
                               static_cast<std::uint16_t>(word(random)),
                               static_cast<std::uint16_t>(word(random))};
        std::string text;
        for (int i = round % 40; i > 0; --i) {
            text += static_cast<char>(byte(random));
        }
        ASSERT_EQ(f_Desembaralha(f_Embaralha(text, key), key), text);
        ASSERT_EQ(decode_scrambled_text(encode_scrambled_text(text, key), key), text);
    }
    const ScramblerKey key{0x1234, 0x5679, 0x9ABD};
    const std::string a = f_Embaralha("senha-A", key);
    const std::string b = f_Embaralha("senhb-A", key);
    // The texts differ at index 4. The four bytes before it match, and the bytes from index 5 on
    // differ although their plain text is the same, because the state has already diverged.
    EXPECT_EQ(a.substr(0, 4), b.substr(0, 4));
    EXPECT_NE(a.substr(5), b.substr(5));
}

TEST(Scrambler, TextFormEdges) {
    const ScramblerKey key{1, 2, 3};
    EXPECT_EQ(f_Embaralha("", key), "");
    // An empty value still gets the marker, so it can be told from a value that was never
    // scrambled.
    EXPECT_EQ(encode_scrambled_text("", key), "þ");
    EXPECT_EQ(decode_scrambled_text("þ", key), "");
    // Plain values, including ones that merely contain the marker later, stay as they are.
    EXPECT_EQ(decode_scrambled_text("segredo", key), "segredo");
    EXPECT_EQ(decode_scrambled_text("xþ00", key), "xþ00");
    // Text without the marker is returned as it is, while marked text with bad hex gives an empty
    // string here, where decode_scrambled_text gives nullopt.
    EXPECT_EQ(f_DecodificaComChave("minha senha", "chave"), "minha senha");
    EXPECT_EQ(decode_secret("senha"), "senha");
    // Lower-case hex is read too; malformed hex is refused.
    EXPECT_EQ(decode_scrambled_text("þ40414f", ScramblerKey{0x0102, 3, 4}), "ABC");
    // Three digits leave half a byte over, and in the next case "G" is not a hex digit.
    EXPECT_EQ(decode_scrambled_text("þ404", key), std::nullopt);
    EXPECT_EQ(decode_scrambled_text("þ4G", key), std::nullopt);
    EXPECT_EQ(f_DecodificaComChave("þ4", "chave"), "");
    // UTF-8 text goes through byte for byte.
    EXPECT_EQ(decode_secret(encode_secret("çãé")), "çãé");
}

TEST(Scrambler, KeyDerivationPadsAndFolds) {
    // Each pair of bytes makes one number, high byte first: 'A' 0x41 and 'B' 0x42 give 0x4142.
    EXPECT_EQ(p_ChaveDeTexto("ABCDEF"), (ScramblerKey{0x4142, 0x4344, 0x4546}));
    // Byte 7 'G' folds onto byte 1: 'A' ^ 'G' = 0x06.
    EXPECT_EQ(p_ChaveDeTexto("ABCDEFG"), (ScramblerKey{0x0642, 0x4344, 0x4546}));
    // Bytes 7 to 12 fold onto 1 to 6: upper ^ lower case letter = 0x20.
    EXPECT_EQ(p_ChaveDeTexto("ABCDEFabcdef"), (ScramblerKey{0x2020, 0x2020, 0x2020}));
    // Multiplying a byte by 257 repeats it in both halves of the word, as in 0x21 * 257 = 0x2121.
    // "ab" fills only the first word, so the other two are all padding.
    const std::uint16_t pad = scrambler_pad_byte();
    EXPECT_EQ(p_ChaveDeTexto("ab"), (ScramblerKey{0x6162, static_cast<std::uint16_t>(pad * 257),
                                                  static_cast<std::uint16_t>(pad * 257)}));
}

// The loose-transfer authorisation: context, user and password scrambled with a key made from
// the file's identity.
TEST(Scrambler, AuthorisationDecodesWithTheFileKey) {
    const std::string key_text = std::string("relatorio.txt") + "4711" + "ORIGEM" + "DESTINO";
    const std::string auth = encode_scrambled_text("ctx;ana;s3nh@", p_ChaveDeTexto(key_text));
    const std::string plain = f_DecodificaComChave(auth, key_text);
    EXPECT_EQ(f_Palavra(plain, 1, ';'), "ctx");
    EXPECT_EQ(f_Palavra(plain, 2, ';'), "ana");
    EXPECT_EQ(f_Palavra(plain, 3, ';'), "s3nh@");
    // One more character in the key text yields another key, so the fields no longer come out.
    EXPECT_NE(f_DecodificaComChave(auth, key_text + "x"), plain);
}

class ScramblerKeyFile : public ::testing::Test {
protected:
    void TearDown() override { reset_scrambler_keys(); }

    // Removes the previous file first, because a loop may have left it read-only and reopening it
    // for writing would then fail for an ordinary user. The permissions come last for the same
    // reason, and setting them explicitly keeps the umask from altering the mode under test.
    std::string write(const std::string& text, fs::perms perms) {
        const std::string path = dir_.file("Embaralhador.key");
        fs::remove(path);
        std::ofstream(path, std::ios::trunc) << text;
        fs::permissions(path, perms);
        return path;
    }

    // Mixes what the reader must accept: both comment signs, the section line, a CR line end,
    // spaces around "=", a key name in lower case and a blank line.
    static constexpr const char* kGood =
        "# chaves desta instalação\n[Embaralhador]\r\nInicio = 4660\n"
        "multiplicador=22136\n\n; comentario\nIncremento=39612\nPreenchimento=33\n";
    test::TempDir dir_;
};

TEST_F(ScramblerKeyFile, ReplacesTheSettings) {
    const ScramblerKey defaults = scrambler_fixed_key();
    const std::string secret = encode_secret("senha");
    ASSERT_EQ(load_scrambler_keys(write(kGood, fs::perms::owner_read | fs::perms::owner_write)),
              "");
    EXPECT_EQ(scrambler_fixed_key(), (ScramblerKey{4660, 22136, 39612}));
    EXPECT_EQ(scrambler_pad_byte(), 33);
    // "ab" leaves the addend entirely to padding, so the new pad byte 33 (0x21) shows up twice.
    EXPECT_EQ(p_ChaveDeTexto("ab").addend, 0x2121);
    EXPECT_NE(encode_secret("senha"), secret);
    EXPECT_EQ(decode_secret(encode_secret("senha")), "senha");
    reset_scrambler_keys();
    EXPECT_EQ(scrambler_fixed_key(), defaults);
}

TEST_F(ScramblerKeyFile, RefusesFilesOthersCanChange) {
    const ScramblerKey before = scrambler_fixed_key();
    // Write permission for the group or for others is enough for a refusal, even when they cannot
    // read the file. The contents are good, so only the mode can be the cause.
    const std::pair<fs::perms, const char*> cases[] = {
        {fs::perms::owner_read | fs::perms::others_write, "outros usuários"},
        {fs::perms::owner_read | fs::perms::group_write, "outros usuários"},
        {fs::perms::all, "outros usuários"},
    };
    for (const auto& [perms, expected] : cases) {
        const std::string error = load_scrambler_keys(write(kGood, perms));
        EXPECT_NE(error.find("recusado"), std::string::npos) << error;
        EXPECT_NE(error.find(expected), std::string::npos) << error;
        EXPECT_EQ(scrambler_fixed_key(), before);
    }
}

TEST_F(ScramblerKeyFile, RefusesFilesOfOtherUsers) {
    // Only root may give a file away, and root can still read it afterwards, so the refusal comes
    // from the owner check and not from a failed open.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file away";
    }
    const std::string path = write(kGood, fs::perms::owner_read);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_NE(load_scrambler_keys(path).find("não pertence"), std::string::npos);
}

TEST_F(ScramblerKeyFile, ReportsWhatIsWrongWithTheContents) {
    const ScramblerKey before = scrambler_fixed_key();
    // The pad must fit one byte, so 256 is out of range; the other values must fit 16 bits, so
    // 65536 is. A bad value is reported ahead of the names still absent, and a repeated name is an
    // error at its second line.
    const std::pair<const char*, const char*> cases[] = {
        {"Inicio=1\nMultiplicador=2\nIncremento=3\n", "Falta o valor Preenchimento"},
        {"Inicio=1\nMultiplicador=2\nIncremento=3\nPreenchimento=256\n",
         "Valor inválido para Preenchimento"},
        {"Inicio=65536\nMultiplicador=2\nIncremento=3\nPreenchimento=4\n",
         "Valor inválido para Inicio"},
        {"Inicio=x\n", "Valor inválido para Inicio"},
        {"Inicio=1\nInicio=2\n", "Linha 2 inválida"},
        {"Inicio=1\nSegredo=2\n", "Linha 2 inválida"},
        {"[Outra]\n", "Linha 1 inválida"},
        {"Inicio 1\n", "Linha 1 inválida"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string error = load_scrambler_keys(write(text, fs::perms::owner_read));
        EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
        // Some cases have valid lines before the error; none of those values may take effect.
        EXPECT_EQ(scrambler_fixed_key(), before);
    }
    EXPECT_NE(load_scrambler_keys(dir_.file("nada.key")).find("não encontrado"), std::string::npos);
    EXPECT_NE(load_scrambler_keys(dir_.path().string()).find("não é um arquivo comum"),
              std::string::npos);
}

} // namespace
} // namespace qorvex
