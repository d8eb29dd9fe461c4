/*
 * Drives the controller's error mail from the logged line to the message an SMTP server receives.
 * A test logs error lines, which gather in dated files in the staging folder; a move then puts the
 * due files in the outbox and mails them as one zip archive. The checks read the received mail and
 * what is left in staging, outbox and temporary folder. Settings changed in cfg take effect
 * through apply(), so a test calls it before the step that depends on them. The server is shared
 * between tests, so SetUp empties it, and the file dates come from the fixed clock.
 */
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/agent_controller.h"
#include "agent/core/logging/log_writer.h"
#include "shared/activity_settings.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/folder_names.h"
#include "support/logging_controller.h"
#include "support/scoped_env.h"
#include "support/smtp_server.h"
#include "support/temp_dir.h"
#include "support/zip_contents.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;
using Files = std::map<std::string, std::string>;

// The agent's controller with error mail on, sending to the test SMTP server. Today is
// 05/03/2025 14:07:09 unless a test moves the clock.
class ErrorMailTest : public ::testing::Test, public test::LoggingController {
protected:
    // The clock takes year, month, day, while log lines print the day first: this is 5 March,
    // shown as 05/03/2025 in a line and as 20250305 in a file name.
    ErrorMailTest() : clock(2025, 3, 5, 14, 7, 9) {
        server(); // started before TMPDIR changes, so its folder outlives this test's
        // The archive is built under TMPDIR. A folder of the test's own lets the tests assert that
        // none stays behind and predict the path named in the error log.
        env.set("TMPDIR", dir.file("tmp"));
        fs::create_directories(dir.file("tmp"));
        cfg.v_MailOrigemErros = "agente@empresa.com.br";
        // The blank entry between the semicolons must be dropped: two recipients are expected in
        // the envelope, not three.
        cfg.v_MailDestErros = "admin@empresa.com.br; ;copia@empresa.com.br";
        cfg.v_ServSmtp = server().address();
        // The bracketed marks here and in the subject are replaced by the standard texts, while
        // the words around them and the CR LF breaks stay as configured.
        cfg.v_CorpoMailErros = "Prezado administrador,\r\n[TextoAutomatico]\r\nAgente de testes";
        cfg.v_AssuntoMailErros = "[AssuntoAutomatico] (testes)";
        // 0 mails when a task's file is moved, 1 once per activation and 2 once a day for the days
        // before. The tests that need 1 or 2 set it and apply again.
        cfg.v_PeriodMailErros = 0;
        task.v_TarefaChave = "T1";
    }

    void SetUp() override {
        ASSERT_TRUE(server().running()) << "aiosmtpd did not start (python3-aiosmtpd installed?)";
        server().clear();
        apply();
    }

    static test::SmtpServer& server() { return test::SmtpServer::shared(); }

    // The three kinds of error line of an FTP download task: one of the session, one of the
    // FTP client, one of the task.
    void three_errors() {
        // Kind 6 becomes "DnloadFtp" in the file name. The last argument is the task key: empty
        // gives the session's file Erros_20250305_DnloadFtp.txt, "T1" gives
        // Erros_20250305_DnloadFtp_T1.txt.
        controller->p_GravaLogParaEmailSeNecessario(6, "sessao sem conexao", "");
        // p_LogFtp puts "[T1] " before the text itself, from the task's key; the direct calls
        // carry such a prefix in their own text.
        controller->p_LogFtp(6, task, "550 arquivo indisponivel", true);
        controller->p_GravaLogParaEmailSeNecessario(6, "[T1] falha ao gravar", "T1");
    }

    // The one archive of a received mail, opened.
    Files archive_of(const test::ReceivedMail& mail) {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. The test for
        // an empty list below is therefore needed before begin() is dereferenced.
        EXPECT_EQ(mail.attachments.size(), 1U);
        if (mail.attachments.empty()) {
            return {};
        }
        const auto& [name, bytes] = *mail.attachments.begin();
        EXPECT_EQ(name.rfind("Qorvex_Logs_", 0), 0U) << name;
        return test::zip_contents_of_bytes(bytes, dir.file("recebido.zip"));
    }

    test::ScopedEnv env;
    test::FixedClock clock;
    t_CfgTarefaEspecifica task;
};

// The two T1 lines of three_errors() in the order they were logged, and below them the one line
// that belongs to no task. They land in separate files.
const std::string kTask = "05/03/2025 14:07:09 : [T1] 550 arquivo indisponivel\r\n"
                          "05/03/2025 14:07:09 : [T1] falha ao gravar\r\n";
const std::string kSession = "05/03/2025 14:07:09 : sessao sem conexao\r\n";

// With period 0 a move for T1 takes T1's file of the day, but leaves the session's file of the
// same day, as later lines may still join it. Once the date has changed, the next move for the
// same kind takes that file along.
TEST_F(ErrorMailTest, PerTaskTheTaskFileGoesAtOnceAndTheSessionLinesTheNextDay) {
    three_errors();
    controller->p_TransfereArqLogParaPastaSaida(6, "T1");

    auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    // This refers into mails, which is assigned again further down, so it must not be used after
    // that point.
    const test::ReceivedMail& mail = mails[0];
    EXPECT_EQ(mail.mail_from, "agente@empresa.com.br");
    EXPECT_EQ(mail.recipients,
              (std::vector<std::string>{"admin@empresa.com.br", "copia@empresa.com.br"}));
    EXPECT_EQ(mail.header("Subject"),
              "Notificação de alertas ou erros no Agente Tratador Quorvanel (testes)");
    EXPECT_EQ(mail.body, "Prezado administrador,\r\nOs anexos referem-se a alertas e ou erros "
                         "ocorridos durante a operação do Agente Tratador Quorvanel. Os eventos "
                         "notificados encontram-se nos logs do sistema.\r\nAgente de testes");
    EXPECT_EQ(archive_of(mail), (Files{{"Erros_20250305_DnloadFtp_T1.txt", kTask}}));
    // Sent: the outbox is empty and the archive gone; the session's lines of today wait.
    EXPECT_EQ(test::names_in(outbox()), Names{"Temp"});
    EXPECT_EQ(test::names_in(dir.file("tmp")), Names{});
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_DnloadFtp.txt"});

    server().clear();
    clock.set(2025, 3, 6, 9, 0, 0);
    controller->p_GravaLogParaEmailSeNecessario(6, "[T1] outra falha", "T1");
    controller->p_TransfereArqLogParaPastaSaida(6, "T1");
    mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(archive_of(mails[0]), (Files{{"Erros_20250305_DnloadFtp.txt", kSession},
                                           {"Erros_20250306_DnloadFtp_T1.txt",
                                            "06/03/2025 09:00:00 : [T1] outra falha\r\n"}}));
    EXPECT_EQ(test::names_in(staging()), Names{});
}

TEST_F(ErrorMailTest, PerActivationEverythingOfTheKindGoesInOneArchive) {
    cfg.v_PeriodMailErros = 1;
    apply();
    three_errors();
    controller->p_GravaLogParaEmailSeNecessario(0, "outro tipo", "T9");
    // An empty key asks for the whole kind: task files and the session's file go together, even
    // though they are of today. Kind 0 is another kind, so T9's file stays in staging.
    controller->p_TransfereArqLogParaPastaSaida(6, "");

    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(archive_of(mails[0]), (Files{{"Erros_20250305_DnloadFtp_T1.txt", kTask},
                                           {"Erros_20250305_DnloadFtp.txt", kSession}}));
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_Downloads_T9.txt"});
}

// The daily run chooses by date and not by kind or task. At 14:07 on 5 March the files are all of
// today and stay; at 00:30 on 6 March the same files are of an earlier day and leave in one
// archive, while T2's new file waits.
TEST_F(ErrorMailTest, DailyEarlierDaysGoAtTheHourlyRun) {
    cfg.v_PeriodMailErros = 2;
    apply();
    three_errors();
    // Kind -1 has no name of its own, so the file is plain Erros_20250305.txt.
    controller->p_GravaLogParaEmailSeNecessario(-1, "sem tipo", "");
    controller->p_TransLogErrosDiario();
    EXPECT_TRUE(server().messages().empty());
    // Four lines but three files, since T1's two lines share one.
    EXPECT_EQ(test::names_in(staging()).size(), 3U);

    clock.set(2025, 3, 6, 0, 30, 0);
    controller->p_GravaLogParaEmailSeNecessario(0, "de hoje", "T2");
    controller->p_TransLogErrosDiario();
    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(archive_of(mails[0]),
              (Files{{"Erros_20250305_DnloadFtp_T1.txt", kTask},
                     {"Erros_20250305_DnloadFtp.txt", kSession},
                     {"Erros_20250305.txt", "05/03/2025 14:07:09 : sem tipo\r\n"}}));
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250306_Downloads_T2.txt"});

    // Mail off: the hourly run moves nothing.
    server().clear();
    // By the 7th, T2's file of the 6th is old enough to go, so its staying in staging shows that
    // the mail switch holds it.
    clock.set(2025, 3, 7, 1, 0, 0);
    cfg.v_EnvMailErros = false;
    apply();
    controller->p_TransLogErrosDiario();
    EXPECT_TRUE(server().messages().empty());
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250306_Downloads_T2.txt"});
}

TEST_F(ErrorMailTest, AFailedMailKeepsTheFilesForTheNextAttempt) {
    // The test server refuses the second address with a 550. One refused recipient fails the whole
    // mail: the accepted one gets nothing either.
    cfg.v_MailDestErros = "admin@empresa.com.br;recusa@empresa.com.br";
    apply();
    three_errors();
    controller->p_TransfereArqLogParaPastaSaida(6, "T1");
    EXPECT_TRUE(server().messages().empty());
    // The move to the outbox comes before the sending, so after a failure the file waits there,
    // not in staging. The archive is deleted and is built anew at the next attempt.
    EXPECT_EQ(test::names_in(outbox()), (Names{"Temp", "Erros_20250305_DnloadFtp_T1.txt"}));
    EXPECT_EQ(test::names_in(dir.file("tmp")), Names{});
    const std::string log = test::read_text(cfg.v_ArqLogErros);
    const std::string archive = dir.file("tmp") + "/Qorvex_Logs_2025-03-05 14.07.09.zip";
    EXPECT_NE(log.find("05/03/2025 14:07:09 : Erro enviando e-mail: Action: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("550"), std::string::npos) << log;
    EXPECT_NE(log.find(". [Parametros: De:agente@empresa.com.br, Para:admin@empresa.com.br;"
                       "recusa@empresa.com.br, Servidor:" +
                       server().address() + ", Anexos: " + archive + "]\r\n"),
              std::string::npos)
        << log;

    // No server there at all.
    cfg.v_ServSmtp = "127.0.0.1:1";
    // Without the refused address the connection is the one thing left to fail, so the new log
    // line must give "Sem Resposta" as its reason.
    cfg.v_MailDestErros = "admin@empresa.com.br";
    apply();
    // Tries to send what already waits in the outbox, without a move first.
    controller->p_PreparaEnviaEmailLogErros();
    EXPECT_NE(test::read_text(cfg.v_ArqLogErros).find("Action: Sem Resposta, passo="),
              std::string::npos);

    // The next move sends the waiting file with the new one.
    cfg.v_ServSmtp = server().address();
    apply();
    // Later on the same day: the session's file of 5 March is still of today, so it is not in the
    // archive expected below.
    clock.set(2025, 3, 5, 15, 0, 0);
    controller->p_GravaLogParaEmailSeNecessario(6, "nova", "T2");
    controller->p_TransfereArqLogParaPastaSaida(6, "T2");
    const auto mails = server().messages();
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(archive_of(mails[0]),
              (Files{{"Erros_20250305_DnloadFtp_T1.txt", kTask},
                     {"Erros_20250305_DnloadFtp_T2.txt", "05/03/2025 15:00:00 : nova\r\n"}}));
    EXPECT_EQ(test::names_in(outbox()), Names{"Temp"});
}

TEST_F(ErrorMailTest, MailThreadsSendOnTheirOwnOrOnTheMainThread) {
    cfg.v_TarefasParaleloEmail = true;
    // Both rounds produce the same file name, as the clock stands still. The second can expect one
    // mail because the first round's file has been sent and server().clear() has emptied the
    // server.
    for (const bool synchronised : {false, true}) {
        server().clear();
        cfg.v_SincronizarThreads = synchronised;
        apply();
        controller->p_GravaLogParaEmailSeNecessario(6, "linha", "T1");
        controller->p_TransfereArqLogParaPastaSaida(6, "T1");
        // A synchronised thread waits for this loop, so it is pumped meanwhile.
        for (int i = 0; i < 200 && controller->mail_threads_running() > 0; ++i) {
            // 200 turns of 50 ms limit the wait to about 10 s, so a thread that hangs fails the
            // check below instead of blocking the test. An unsynchronised thread does not need the
            // loop; for it the turns just pass the time.
            loop.run_once(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(controller->mail_threads_running(), 0) << synchronised;
        const auto mails = server().messages();
        ASSERT_EQ(mails.size(), 1U) << synchronised;
        EXPECT_EQ(archive_of(mails[0]).count("Erros_20250305_DnloadFtp_T1.txt"), 1U);
    }
}

} // namespace
} // namespace qorvex::agent
