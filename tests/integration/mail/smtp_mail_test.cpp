/*
 * Sends mails with TOmbSMTPMail to a running SMTP server and compares what arrives, in envelope,
 * headers, body and attachments, with the fields that were set. Each test takes a mail that has
 * just its sender and server, fills in the rest and calls EnviaSMTP, which gives 0 on success, or
 * 999 with the reason in TextoErros. The server is shared and keeps what it received, so it is
 * emptied before each test, and again within a test that needs a fresh count.
 */
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/smtp_server.h"
#include "support/temp_dir.h"
#include "support/zip_contents.h"
#include "transports/mail/smtp_mail.h"
#include "transports/zip/zip_writer.h"

namespace qorvex::transports {
namespace {

using Strings = std::vector<std::string>;

class SmtpMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running()) << "aiosmtpd did not start (python3-aiosmtpd installed?)";
        server().clear();
    }
    static test::SmtpServer& server() { return test::SmtpServer::shared(); }

    // No recipient, subject or text is set here. The mail is returned by value, so a test may
    // change it and send it again without touching another test's.
    TOmbSMTPMail mail() const {
        TOmbSMTPMail m;
        m.De = "agente@empresa.com.br";
        m.Servidor = server().address();
        return m;
    }

    test::TempDir dir;
};

TEST_F(SmtpMailTest, PlainMessageWithEveryHeaderAndBlindRecipients) {
    TOmbSMTPMail m = mail();
    m.Para = " ana@empresa.com.br ;; Beto <beto@empresa.com.br>; ";
    m.CC = "carla@empresa.com.br";
    // A blind recipient belongs in the envelope and nowhere in the message, or the other
    // recipients could read it.
    m.BCC = "oculto@empresa.com.br";
    m.Remetente = "operador@empresa.com.br";
    m.ResponderPara = "suporte@empresa.com.br";
    m.Referencias = "<anterior@empresa.com.br>";
    m.Assunto = "Notificação de alertas ou erros";
    // In SMTP a line holding just "." ends the message. The sender has to double that dot and the
    // server removes the extra one; without this the text would be cut after its second line.
    m.Mensagem = "Primeira linha\nSegunda linha com operação\n.\nlinha após um ponto";
    ASSERT_EQ(m.EnviaSMTP(), 0) << (m.TextoErros().empty() ? "" : m.TextoErros()[0]);
    EXPECT_FALSE(m.Erro());

    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    const test::ReceivedMail& got = mails[0];
    EXPECT_EQ(got.mail_from, "agente@empresa.com.br");
    // Envelope order is Para, then CC, then BCC.
    EXPECT_EQ(got.recipients, (Strings{"ana@empresa.com.br", "beto@empresa.com.br",
                                       "carla@empresa.com.br", "oculto@empresa.com.br"}));
    EXPECT_EQ(got.header("From"), "agente@empresa.com.br");
    EXPECT_EQ(got.header("Sender"), "operador@empresa.com.br");
    EXPECT_EQ(got.header("Reply-To"), "suporte@empresa.com.br");
    EXPECT_EQ(got.header("References"), "<anterior@empresa.com.br>");
    EXPECT_EQ(got.header("Subject"), "Notificação de alertas ou erros");
    EXPECT_EQ(got.header("To"), "ana@empresa.com.br, Beto <beto@empresa.com.br>");
    EXPECT_EQ(got.header("Cc"), "carla@empresa.com.br");
    EXPECT_FALSE(got.has_header("Bcc"));
    // Searching the raw text also catches the address in places other than a Bcc header.
    EXPECT_EQ(got.raw.find("oculto"), std::string::npos);
    EXPECT_FALSE(got.header("Date").empty());
    EXPECT_NE(got.header("Message-ID").find("@empresa.com.br>"), std::string::npos);
    EXPECT_EQ(got.header("Content-Type").rfind("text/plain", 0), 0U);
    // Lines end in CR LF on the way; the lone "." line arrives as it was.
    EXPECT_EQ(got.body,
              "Primeira linha\r\nSegunda linha com operação\r\n.\r\nlinha após um ponto\r\n");
}

TEST_F(SmtpMailTest, OnlyBlindRecipients) {
    TOmbSMTPMail m = mail();
    m.BCC = "oculto1@x.com;oculto2@x.com";
    m.Assunto = "Só cópias ocultas";
    ASSERT_EQ(m.EnviaSMTP(), 0);
    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].recipients, (Strings{"oculto1@x.com", "oculto2@x.com"}));
    EXPECT_FALSE(mails[0].has_header("To"));
    // The subject says "ocultas", which does not contain "oculto", so a match could come from
    // nothing but a leaked address.
    EXPECT_EQ(mails[0].raw.find("oculto"), std::string::npos);
}

TEST_F(SmtpMailTest, AttachmentsMakeAMultipartMessage) {
    test::write_text(dir.file("Erros_20250305.txt"), "erro 1\r\nerro 2\r\n");
    const std::string archive = dir.file("Qorvex_Logs.zip");
    // write_zip returns an error text, so an empty string means success.
    ASSERT_EQ(write_zip(archive, {dir.file("Erros_20250305.txt")}), "");
    std::string binary;
    // 3000 bytes run through the values 0 to 255 more than eleven times, so NUL, CR, LF and bytes
    // above 127 all occur. Any treatment of the file as text on the way would change it.
    for (int i = 0; i < 3000; ++i) {
        binary += static_cast<char>(i % 256);
    }
    test::write_text(dir.file("dados.bin"), binary);

    TOmbSMTPMail m = mail();
    m.Para = "admin@empresa.com.br";
    m.Assunto = "Logs";
    m.Mensagem = "Segue o anexo.";
    // The blank after the first semicolon and the empty entry after the last must not count as
    // files: two attachments are expected.
    m.Anexos = archive + "; " + dir.file("dados.bin") + ";";
    ASSERT_EQ(m.EnviaSMTP(), 0) << (m.TextoErros().empty() ? "" : m.TextoErros()[0]);

    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    const test::ReceivedMail& got = mails[0];
    EXPECT_EQ(got.header("Content-Type").rfind("multipart/mixed", 0), 0U);
    EXPECT_EQ(got.header("MIME-Version"), "1.0");
    // Header names do not depend on case, so they are lowered before counting. A second
    // MIME-Version spelled another way would make this 2.
    EXPECT_EQ(std::count_if(got.headers.begin(), got.headers.end(),
                            [](const auto& h) {
                                std::string name = h.first;
                                for (char& c : name) {
                                    c = static_cast<char>(std::tolower(c));
                                }
                                return name == "mime-version";
                            }),
              1);
    // No CR LF at the end here, unlike the plain message: in a multipart message the line break
    // before a boundary belongs to the boundary, not to the part.
    EXPECT_EQ(got.body, "Segue o anexo.");
    ASSERT_EQ(got.attachments.size(), 2U);
    EXPECT_EQ(got.attachments.at("dados.bin"), binary);
    EXPECT_EQ(test::zip_contents_of_bytes(got.attachments.at("Qorvex_Logs.zip"),
                                          dir.file("recebido.zip")),
              (std::map<std::string, std::string>{{"Erros_20250305.txt", "erro 1\r\nerro 2\r\n"}}));
    // The text part comes first, each file is a base64 attachment.
    const std::size_t text = got.raw.find("text/plain");
    const std::size_t file = got.raw.find("application/octet-stream");
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    EXPECT_LT(text, file);
    EXPECT_NE(got.raw.find("Content-Transfer-Encoding: base64"), std::string::npos);
    EXPECT_NE(got.raw.find("attachment; filename=\"dados.bin\""), std::string::npos);
}

TEST_F(SmtpMailTest, SettingsCannotAddHeadersOrRecipients) {
    TOmbSMTPMail m = mail();
    m.Para = "ana@x.com";
    // CR and LF are taken out of the value and the rest is joined, so "Erros\r\nBcc: ..." arrives
    // as the single subject "ErrosBcc: ..." and adds no header and no recipient.
    m.Assunto = "Erros\r\nBcc: intruso@x.com";
    // An empty line ends the headers, so if these breaks were kept, "corpo falso" would become the
    // body. The checks below expect it inside Reply-To and the body empty.
    m.ResponderPara = "suporte@x.com\r\n\r\ncorpo falso";
    ASSERT_EQ(m.EnviaSMTP(), 0) << (m.TextoErros().empty() ? "" : m.TextoErros()[0]);
    auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].recipients, Strings{"ana@x.com"});
    EXPECT_FALSE(mails[0].has_header("Bcc"));
    EXPECT_EQ(mails[0].header("Subject"), "ErrosBcc: intruso@x.com");
    EXPECT_NE(mails[0].raw.find("\r\nReply-To: suporte@x.comcorpo falso\r\n"), std::string::npos);
    EXPECT_EQ(mails[0].body, "");

    // In the sender the line break would reach the envelope too: what is left is no address.
    server().clear();
    m.De = "agente@x.com\r\nX-Injetado: sim";
    EXPECT_EQ(m.EnviaSMTP(), 999);
    EXPECT_TRUE(server().messages().empty());
}

TEST_F(SmtpMailTest, ARefusingServerGives999WithTheReason) {
    TOmbSMTPMail m = mail();
    // The first address is acceptable, the second draws a 550. The mail fails as a whole, so the
    // server ends the test with no message for ana either.
    m.Para = "ana@x.com;recusa@x.com";
    EXPECT_EQ(m.EnviaSMTP(), 999);
    ASSERT_EQ(m.TextoErros().size(), 1U);
    EXPECT_EQ(m.TextoErros()[0].rfind("Action: ", 0), 0U);
    // The reason names host and port as well as the reply code, so the expected text is built from
    // the port the server really has.
    const std::string at = "127.0.0.1 porta " + std::to_string(server().port());
    EXPECT_EQ(m.TextoErros()[0].rfind("Action: Recusado por " + at + " com a resposta 550: ", 0),
              0U)
        << m.TextoErros()[0];
    EXPECT_NE(m.TextoErros()[0].find(", passo="), std::string::npos);

    m.Para = "ana@x.com";
    // This sender is answered with 554 instead of 550, which shows that the code in the text comes
    // from the server's reply.
    m.De = "recusa-dados@x.com";
    EXPECT_EQ(m.EnviaSMTP(), 999);
    // Still one entry after a second failure on the same object: each send starts its error list
    // afresh.
    ASSERT_EQ(m.TextoErros().size(), 1U);
    EXPECT_EQ(m.TextoErros()[0].rfind("Action: Recusado por " + at + " com a resposta 554: ", 0),
              0U)
        << m.TextoErros()[0];
    EXPECT_TRUE(server().messages().empty());
}

} // namespace
} // namespace qorvex::transports
