/*
 * Checks how EnviaSMTP answers when a message cannot go out: missing fields, attachments that
 * cannot be read, and servers that are invalid or out of reach. Each test fills in the public
 * fields, calls EnviaSMTP and compares its return code with the lines in TextoErros. No mail
 * server is needed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "transports/mail/smtp_mail.h"

namespace qorvex::transports {
namespace {

// The checks that stop a message before any connection: their order and their lines.
TEST(SmtpMailChecks, MissingPartsGiveTheirCodeInOrder) {
    // The rows fix the order of the checks: recipient (51), then server (52), then sender (50), so
    // a wholly empty message reports 51. One recipient in Para, CC or BCC is enough. Values made
    // only of blanks, separators or line breaks count as missing.
    struct Case {
        std::string de, para, cc, bcc, servidor;
        int code;
        std::string line;
    };
    const std::string destino = "Erro: Nao foi definido destino para a mensagem.";
    const std::string servidor = "Erro: Nao foi definido servidor SMTP.";
    const std::string remetente =
        "Erro: Nao foi definido o endereço do remetente (DE) da mensagem.";
    const std::vector<Case> cases = {
        {"", "", "", "", "", 51, destino},          {"a@x", " ; ;", "", " ", "smtp", 51, destino},
        {"", "b@x", "", "", "", 52, servidor},      {"", "", "", "b@x", " ", 52, servidor},
        {"", "", "c@x", "", "smtp", 50, remetente}, {"\r\n", "b@x", "", "", "smtp", 50, remetente},
    };
    for (const Case& c : cases) {
        TOmbSMTPMail mail;
        mail.De = c.de;
        mail.Para = c.para;
        mail.CC = c.cc;
        mail.BCC = c.bcc;
        mail.Servidor = c.servidor;
        EXPECT_EQ(mail.EnviaSMTP(), c.code) << c.para << "|" << c.servidor;
        // Comparing the whole list shows that the first failed check ends the run, with no second
        // line after it.
        EXPECT_EQ(mail.TextoErros(), std::vector<std::string>{c.line});
        EXPECT_TRUE(mail.Erro());
    }
}

TEST(SmtpMailChecks, AMissingOrUnreadableAttachmentStopsTheWholeMessage) {
    test::TempDir dir;
    test::write_text(dir.file("ok.txt"), "x");
    std::filesystem::create_directories(dir.path() / "pasta");
    TOmbSMTPMail mail;
    mail.De = "a@x";
    mail.Para = "b@x";
    // Nothing listens there: had the checks let it through, the answer would be 999.
    mail.Servidor = "127.0.0.1:1";

    // The missing file sits between two good ones, so one bad entry is enough to refuse the
    // message, and only that entry is named.
    mail.Anexos = dir.file("ok.txt") + ";" + dir.file("sumiu.txt") + ";" + dir.file("ok.txt");
    EXPECT_EQ(mail.EnviaSMTP(), 53);
    EXPECT_EQ(mail.TextoErros(), std::vector<std::string>{"Erro: Arquivo " + dir.file("sumiu.txt") +
                                                          " (para anexar) nao encontrado."});

    // A folder exists but cannot be read as a file, so the code is again 53 with a different line.
    mail.Anexos = dir.file("pasta");
    EXPECT_EQ(mail.EnviaSMTP(), 53);
    // The same object has already failed once; a single line here means the earlier error was
    // cleared.
    ASSERT_EQ(mail.TextoErros().size(), 1U);
    // Only the beginning is compared, because the reason that follows is not fixed by this test.
    EXPECT_EQ(mail.TextoErros()[0].rfind(
                  "Erro de acesso ao arquivo (para anexar) " + dir.file("pasta") + ": ", 0),
              0U)
        << mail.TextoErros()[0];
    EXPECT_NE(mail.TextoErros()[0].find(", passo="), std::string::npos);
}

TEST(SmtpMailChecks, ServersThatCannotBeReachedOrRead) {
    TOmbSMTPMail mail;
    mail.De = "a@x";
    mail.Para = "b@x";
    // The .invalid domain is reserved and never resolves. The last two entries fail on their form,
    // one for a path after the host and the other for a port that is not a number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"127.0.0.1:1", "Action: Sem Resposta, passo="},
        {"nao-existe.invalid", "Action: Não encontrou servidor nao-existe.invalid, passo="},
        {"x.com/caminho", "Action: Servidor SMTP inválido: x.com/caminho, passo="},
        {"host:porta", "Action: Servidor SMTP inválido: host:porta, passo="},
    };
    for (const auto& [server, line] : cases) {
        mail.Servidor = server;
        // All four kinds of failure share the code 999, so only the text tells them apart.
        EXPECT_EQ(mail.EnviaSMTP(), 999) << server;
        ASSERT_EQ(mail.TextoErros().size(), 1U) << server;
        EXPECT_EQ(mail.TextoErros()[0].rfind(line, 0), 0U) << mail.TextoErros()[0];
    }
}

} // namespace
} // namespace qorvex::transports
