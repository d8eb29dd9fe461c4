/*
 * Checks the lookup from error code to Portuguese message. One test compares chosen codes with
 * literal texts, including 206 and -1, which fall outside the table and get a message that starts
 * with the number itself. The other walks the codes from 0 to kQtdTextosErro - 1 and collects the
 * texts in a set.
 */
#include <set>

#include <gtest/gtest.h>

#include "shared/error_table.h"

namespace qorvex {
namespace {

TEST(TextoErro, TableTextsAndUnknownCodes) {
    const std::pair<int, const char*> cases[] = {
        {0, "Sucesso"},
        {1, "Erro Conexão não efetuada"},
        {54, "Erro - Transferência arquivo "},
        {128, "Erro - Sessão não aberta / Usuário não logado. Identificação é necessária."},
        {205, "Erro - Arquivo já aprovado anteriormente"},
        {206, "206 - Codigo de erro desconhecido (ou versão módulo cliente desatualizada)"},
        {-1, "-1 - Codigo de erro desconhecido (ou versão módulo cliente desatualizada)"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(f_TextoErro(code), text) << code;
    }
}

// Exactly two pairs share their text; every other code has its own.
TEST(TextoErro, OnlyTheKnownPairsShareATextAndNoneIsEmpty) {
    EXPECT_EQ(f_TextoErro(10), "Acesso não autorizado");
    EXPECT_EQ(f_TextoErro(10), f_TextoErro(11));
    EXPECT_EQ(f_TextoErro(24), f_TextoErro(25));
    std::set<std::string> distinct;
    for (int code = 0; code < kQtdTextosErro; ++code) {
        EXPECT_FALSE(f_TextoErro(code).empty()) << code;
        distinct.insert(f_TextoErro(code));
    }
    // Two shared pairs collapse to one set entry each, so the set is two smaller than the table.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kQtdTextosErro - 2));
}

} // namespace
} // namespace qorvex
