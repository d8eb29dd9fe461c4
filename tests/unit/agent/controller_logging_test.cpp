/*
 * Drives a controller whose clock stands at 05/03/2025 14:07:09 and compares the files it writes:
 * event logs, FTP traces, error lines staged for the mail, and the outbox. Staging names are built
 * from the date, the kind of session and the task, and p_TransfereArqLogParaPastaSaida picks files
 * by those parts. Tests that change cfg call apply() before they use the controller again, while
 * task is handed over with each call and needs no such step. The fixed clock is what lets stamps
 * and file names be compared as exact text.
 */
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/agent_controller.h"
#include "agent/core/logging/log_writer.h"
#include "shared/activity_settings.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/folder_names.h"
#include "support/logging_controller.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

class ControllerLoggingTest : public ::testing::Test, public test::LoggingController {
protected:
    ControllerLoggingTest() : clock(2025, 3, 5, 14, 7, 9) {
        // Without a recipient an attempt to mail ends as a line in Erros.log, which
        // EachPeriodMovesItsFiles looks for.
        cfg.v_MailDestErros.clear();
        apply();
        // The hyphen stays in log lines, as in [Tarefa-1], but becomes an underscore in staging
        // names, as in Tarefa_1.
        task.v_TarefaChave = "Tarefa-1";
    }

    test::FixedClock clock;
    t_CfgTarefaEspecifica task;
};

TEST_F(ControllerLoggingTest, EventAndFtpLinesReachTheirFiles) {
    controller->p_LogEventos(data("Eventos0.log"), "recebido", false);
    // Sent with true as its last argument, this line must not reach the file; the comparison below
    // holds the first line alone.
    controller->p_LogEventos(data("Eventos0.log"), "50%", true);
    EXPECT_EQ(test::read_text(data("Eventos0.log")), "05/03/2025 14:07:09 : recebido\r\n");

    // The general connection's trace, then the task's own.
    controller->p_LogFtp(6, task, "conectado", false);
    // At 1 the task's own v_CfgFtp decides on the trace and its file, in place of the general
    // connection's TraceFtp.log.
    task.v_QualConfigFtp = 1;
    task.v_CfgFtp.v_GeraLogFtp = true;
    task.v_CfgFtp.v_ArqLogFtp = data("ftp/Tarefa.log");
    controller->p_LogFtp(6, task, "550 negado", true);
    // With its own trace switched off the task does not fall back to the general one: TraceFtp.log
    // still holds only the first line.
    task.v_CfgFtp.v_GeraLogFtp = false;
    controller->p_LogFtp(6, task, "nao vai a lugar nenhum", false);
    EXPECT_EQ(test::read_text(data("TraceFtp.log")),
              "05/03/2025 14:07:09 : [Tarefa-1] conectado\r\n");
    EXPECT_EQ(test::read_text(data("ftp/Tarefa.log")),
              "05/03/2025 14:07:09 : [Tarefa-1] 550 negado\r\n");
    // Only the error line is collected for the mail, under the kind and the file-safe task.
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_DnloadFtp_Tarefa_1.txt"});
    EXPECT_EQ(test::read_text(staging("Erros_20250305_DnloadFtp_Tarefa_1.txt")),
              "05/03/2025 14:07:09 : [Tarefa-1] 550 negado\r\n");
}

TEST_F(ControllerLoggingTest, FtpStatusAndProgressLines) {
    // Keeps copies of what the callback is given, because the strings arrive as references and are
    // compared after the calls have returned.
    struct Seen {
        const void* sender;
        bool erro;
        std::string linha, tarefa;
        bool progresso, temp;
    };
    std::vector<Seen> seen;
    const TNotifyStatusFtp on_status = [&](const void* sender, bool erro, const std::string& linha,
                                           const std::string& tarefa, bool progresso, bool temp) {
        seen.push_back({sender, erro, linha, tarefa, progresso, temp});
    };
    std::string msgs;
    // Three calls with different results. The first two reach trace, callback and msgs. The third
    // has no callback and passes true just before msgs, so its text ends up in the trace alone.
    controller->p_LogFtpOnStatus(7, on_status, true, false, task, "220 pronto\r\n", false, msgs,
                                 false);
    controller->p_LogFtpOnStatus(7, on_status, false, false, task, "530 login\r\nincorreto", false,
                                 msgs, true);
    controller->p_LogFtpOnStatus(7, {}, false, false, task, "so no log", true, msgs, false);
    // The first text enters msgs bare, the second with stamp and task, and a single line break
    // parts them. A break inside a text becomes ||, which keeps each entry on one line, while the
    // one at the end is dropped.
    EXPECT_EQ(msgs, "220 pronto\r\n05/03/2025 14:07:09 : [Tarefa-1] 530 login||incorreto");
    EXPECT_EQ(test::read_text(data("TraceFtp.log")),
              "05/03/2025 14:07:09 : [Tarefa-1] 220 pronto\r\n"
              "05/03/2025 14:07:09 : [Tarefa-1] 530 login||incorreto\r\n"
              "05/03/2025 14:07:09 : [Tarefa-1] so no log\r\n");
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_UploadFtp_Tarefa_1.txt"});
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].sender, controller.get());
    EXPECT_FALSE(seen[0].erro);
    EXPECT_EQ(seen[0].linha, "220 pronto");
    EXPECT_EQ(seen[0].tarefa, "Tarefa-1");
    EXPECT_FALSE(seen[0].progresso);
    EXPECT_FALSE(seen[0].temp);
    EXPECT_TRUE(seen[1].temp); // not an event line
    EXPECT_FALSE(seen[1].erro);

    // Progress lines reach the callback only: neither the trace nor the run's messages.
    seen.clear();
    // Taken before the progress calls, so that the comparison further down shows they added
    // nothing.
    const std::string trace = test::read_text(data("TraceFtp.log"));
    std::uint32_t reset = 0;
    // 500 of 1000 bytes gives 50,0%, written with a decimal comma. reset goes in as 0 and must
    // come back changed.
    controller->p_FormataProgresso(transports::otGet, 1000, 500, "", 0, reset, 7, on_status, task,
                                   msgs, true, "dados.bin");
    EXPECT_NE(reset, 0U);
    controller->p_LimpaStatusProgresso(7, on_status, task, msgs);
    ASSERT_EQ(seen.size(), 2U);
    // rfind with position 0 only matches at the start, so this is a prefix test; the elapsed time
    // after it is left open.
    EXPECT_EQ(seen[0].linha.rfind("Rec. [dados.bin] bytes:500/1000 (50,0%) Decorrido:", 0), 0U)
        << seen[0].linha;
    EXPECT_TRUE(seen[0].progresso);
    EXPECT_TRUE(seen[0].temp);
    // Clearing the progress is itself a progress line, with empty text.
    EXPECT_EQ(seen[1].linha, "");
    EXPECT_TRUE(seen[1].progresso);
    EXPECT_EQ(test::read_text(data("TraceFtp.log")), trace);
    EXPECT_EQ(msgs, "220 pronto\r\n05/03/2025 14:07:09 : [Tarefa-1] 530 login||incorreto");
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_UploadFtp_Tarefa_1.txt"});
}

TEST_F(ControllerLoggingTest, StagingFilesByKindTaskAndSwitches) {
    // Kind 0 without a task gives Erros_20250305_Downloads.txt. Kind -1 has no name part and drops
    // the task as well, giving Erros_20250305.txt.
    controller->p_GravaLogParaEmailSeNecessario(0, "sessao", "");
    controller->p_GravaLogParaEmailSeNecessario(-1, "geral", "ignorada sem tipo");
    // In the file name accents are removed and other unsuitable characters each become an
    // underscore: "Ação 2º/x" turns into Acao_2__x, where the two underscores in a row stand for º
    // and /.
    controller->p_GravaLogParaEmailSeNecessario(3, "tarefa", "Ação 2º/x");
    controller->p_GravaLogParaEmailSeNecessario(3, "linha\r\nquebrada", "Ação 2º/x");
    EXPECT_EQ(test::names_in(staging()),
              (Names{"Erros_20250305_Downloads.txt", "Erros_20250305.txt",
                     "Erros_20250305_ComandosG_Acao_2__x.txt"}));
    EXPECT_EQ(test::read_text(staging("Erros_20250305_ComandosG_Acao_2__x.txt")),
              "05/03/2025 14:07:09 : tarefa\r\n05/03/2025 14:07:09 : linha||quebrada\r\n");

    // Only the kinds switched on, unless all are; nothing with the mail off.
    fs::remove_all(staging());
    cfg.v_SGeralMailErros = false;
    cfg.v_SUpFtpMailErros = true;
    apply();
    // Runs through the kinds, including -1 for none, with one kind's switch on. Only that kind may
    // leave a file, so the session without a kind depends on the general switch too.
    for (int kind = -1; kind < kSessionKinds; ++kind) {
        controller->p_GravaLogParaEmailSeNecessario(kind, "x", "T");
    }
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_UploadFtp_T.txt"});
    cfg.v_EnvMailErros = false;
    // The general switch is turned back on, so v_EnvMailErros alone is what stops the line. Had it
    // been staged, a Downloads_T file would have joined the one left from the loop.
    cfg.v_SGeralMailErros = true;
    apply();
    controller->p_GravaLogParaEmailSeNecessario(0, "y", "T");
    EXPECT_EQ(test::names_in(staging()), Names{"Erros_20250305_UploadFtp_T.txt"});
}

// Which staged files each period's move takes to the outbox. Today is 05/03/2025.
TEST_F(ControllerLoggingTest, EachPeriodMovesItsFiles) {
    // Mixes two days, two kinds, two tasks and names lacking one part or both. Outro.txt does not
    // follow the naming scheme and has to stay behind in every case.
    const Names staged = {"Erros_20250305_Downloads_T1.txt",
                          "Erros_20250305_Downloads_T2.txt",
                          "Erros_20250305_ComandosG_T1.txt",
                          "Erros_20250304_Downloads_T1.txt",
                          "Erros_20250305_Downloads.txt",
                          "Erros_20250304_ComandosG.txt",
                          "Erros_20250305.txt",
                          "Erros_20250304.txt",
                          "Outro.txt"};
    // Lines without a task or kind: earlier days' move with every period.
    const Names leftovers = {"Erros_20250304_ComandosG.txt", "Erros_20250304.txt"};
    struct Case {
        // The period goes into the configuration; kind and task are the arguments of the move.
        int period, kind;
        std::string task;
        Names moved;
    };
    // Period 0 takes the files of the given kind and task, whatever their day, and period 1 those
    // of the kind for all tasks. With no kind, or no task in period 0, nothing beyond the
    // leftovers moves. Period 2 ignores both and takes earlier days only, so 20250304 moves and
    // 20250305 stays.
    const std::vector<Case> cases = {
        {0, 0, "T1", {"Erros_20250305_Downloads_T1.txt", "Erros_20250304_Downloads_T1.txt"}},
        {0, -1, "T1", {}},
        {0, 0, "", {}},
        {1,
         0,
         "",
         {"Erros_20250305_Downloads_T1.txt", "Erros_20250305_Downloads_T2.txt",
          "Erros_20250304_Downloads_T1.txt", "Erros_20250305_Downloads.txt"}},
        {1, -1, "", {}},
        {2, -1, "", {"Erros_20250304_Downloads_T1.txt"}},
    };
    for (const Case& c : cases) {
        // A file left from the case before would block a move to the same name. The staged files
        // need no such clearing, as they are all written again below.
        fs::remove_all(outbox());
        fs::create_directories(staging());
        for (const std::string& name : staged) {
            test::write_text(staging(name), "linha\r\n");
        }
        cfg.v_PeriodMailErros = c.period;
        apply();
        controller->p_TransfereArqLogParaPastaSaida(c.kind, c.task);
        Names expected = c.moved;
        expected.insert(leftovers.begin(), leftovers.end());
        Names in_outbox = test::names_in(outbox());
        // Temp is an entry of the outbox itself and not a moved file.
        in_outbox.erase("Temp");
        EXPECT_EQ(in_outbox, expected) << c.period << " " << c.kind << " " << c.task;
        Names left;
        // Whatever was not expected to move must still be in staging, so a file that vanished on
        // the way fails the case as well.
        for (const std::string& name : staged) {
            if (expected.count(name) == 0) {
                left.insert(name);
            }
        }
        EXPECT_EQ(test::names_in(staging()), left) << c.period << " " << c.kind;
    }
    // No recipient set: the mail is tried, fails, and says why in the error log.
    EXPECT_NE(test::read_text(data("Erros.log"))
                  .find("Erro enviando e-mail: Erro: Nao foi definido destino para a mensagem.. "
                        "[Parametros: De:" +
                        cfg.v_MailOrigemErros + ", Para:, Servidor:" + cfg.v_ServSmtp +
                        ", Anexos: "),
              std::string::npos)
        << test::read_text(data("Erros.log"));
}

// Kind 0 and task T1 in period 0 would normally move this file. With the name already taken both
// files keep their content, so the new lines are not lost, and the error log names the
// destination.
TEST_F(ControllerLoggingTest, AMoveNeverReplacesAnOutboxFile) {
    cfg.v_PeriodMailErros = 0;
    apply();
    fs::create_directories(staging());
    test::write_text(outbox("Erros_20250305_Downloads_T1.txt"), "antiga\r\n");
    test::write_text(staging("Erros_20250305_Downloads_T1.txt"), "nova\r\n");
    controller->p_TransfereArqLogParaPastaSaida(0, "T1");
    EXPECT_EQ(test::read_text(outbox("Erros_20250305_Downloads_T1.txt")), "antiga\r\n");
    EXPECT_EQ(test::read_text(staging("Erros_20250305_Downloads_T1.txt")), "nova\r\n");
    EXPECT_NE(test::read_text(data("Erros.log"))
                  .find("Nao moveu log de erros para e-mail: ja existe arquivo destino com mesmo "
                        "nome: " +
                        outbox("Erros_20250305_Downloads_T1.txt")),
              std::string::npos);
}

// The register has one section per task, and a second call overwrites its keys: Upload and Binary
// give way to Download and Ascii.
TEST_F(ControllerLoggingTest, FtpServerRegisterAndWholeFileAppends) {
    task.v_CfgFtp.v_ServidorFTP = "ftp.empresa.com.br";
    task.v_CfgFtp.v_UserNameFtp = "carga";
    task.v_CfgFtp.v_FtpPort = 2121;
    task.v_CfgFtp.v_Protocolo = pSFTP;
    controller->p_GravaVerCapFtp(task, "Upload");
    const std::string ini = data("VerCapFtp.ini");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Data", "05/03/2025 14:07:09"},
        {"Servidor", "ftp.empresa.com.br"},
        {"Usuario", "carga"},
        {"Operacao", "Upload"},
        {"Transf", "Binary"},
        {"Prot", "SFTP/SSH"},
        {"Port", "2121"},
        {"s", "--------------------"}};
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(f_LerIni(ini, "Tarefa-1", key, "<none>"), value) << key;
    }
    task.v_CfgFtp.v_TransferAscii = true;
    task.v_CfgFtp.v_Protocolo = pFTPS;
    controller->p_GravaVerCapFtp(task, "Download");
    EXPECT_EQ(f_LerIni(ini, "Tarefa-1", "Transf", ""), "Ascii");
    EXPECT_EQ(f_LerIni(ini, "Tarefa-1", "Prot", ""), "FTP/SSL");
    EXPECT_EQ(f_LerIni(ini, "Tarefa-1", "Operacao", ""), "Download");

    // The three lines end in CRLF, LF and nothing. Appended, each one ends in CRLF, the last
    // included, so the next append starts on a line of its own.
    test::write_text(data("novo.txt"), "a\r\nb\nc");
    test::write_text(data("destino.txt"), "0\r\n");
    EXPECT_TRUE(controller->f_AcrescentaArquivo(data("novo.txt"), data("destino.txt")));
    EXPECT_EQ(test::read_text(data("destino.txt")), "0\r\na\r\nb\r\nc\r\n");
    EXPECT_TRUE(controller->f_AcrescentaArquivo(data("novo.txt"), data("criado.txt")));
    EXPECT_EQ(test::read_text(data("criado.txt")), "a\r\nb\r\nc\r\n");
    EXPECT_FALSE(controller->f_AcrescentaArquivo(data("falta.txt"), data("destino.txt")));
    // novo.txt is a file, so nothing can be created beneath it and the append has to report
    // failure.
    EXPECT_FALSE(controller->f_AcrescentaArquivo(data("novo.txt"), data("novo.txt/x")));
}

} // namespace
} // namespace qorvex::agent
