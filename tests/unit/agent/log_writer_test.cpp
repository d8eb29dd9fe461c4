/*
 * Checks the functions that write log lines and those that word FTP progress and replies, mostly
 * against exact text. The log tests write below a temporary folder and read the files back, and a
 * fixed clock supplies the time wherever a full date stamp is compared. A line that no file
 * accepts is followed to the system log or, with none listening, to standard error. That last test
 * changes a setting shared by the whole process and has to put it back.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/logging/error_log.h"
#include "agent/core/logging/ftp_lines.h"
#include "agent/core/logging/log_writer.h"
#include "platform/system_log.h"
#include "support/file_text.h"
#include "support/fixed_clock.h"
#include "support/run_on_threads.h"
#include "support/syslog_capture.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

// Mode 0 writes the dated copy, 1 the named file, 2 both; 3 and -1 stand for values outside that
// range and write nothing. Each case gets its own folder, so a file left by one mode cannot pass
// for the output of the next.
TEST(LogWriter, EachModeWritesWhereItSays) {
    test::FixedClock clock(2025, 3, 5, 14, 7, 9);
    struct Case {
        int mode;
        bool daily;
        bool file;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true},
                         Case{3, false, false}, Case{-1, false, false}}) {
        test::TempDir dir;
        const std::string log = dir.file("logs/Erros.log");
        const std::string daily = dir.file("logs/2025/03/05/Erros.log");
        p_Log(log, "primeira\r\nsegunda\tfim", c.mode);
        // Each control character becomes one bar, so the CR LF inside the text gives two and the
        // tab one. Only the CR LF at the end is real, which keeps one call to one line.
        const std::string line = "05/03/2025 14:07:09 : primeira||segunda|fim\r\n";
        EXPECT_EQ(test::read_text(daily), c.daily ? line : "") << "mode " << c.mode;
        EXPECT_EQ(test::read_text(log), c.file ? line : "") << "mode " << c.mode;
        // A mode that writes nothing must not create the folder either.
        EXPECT_EQ(fs::exists(dir.file("logs")), c.daily || c.file) << "mode " << c.mode;
    }
}

// Four threads write 200 lines each to one file. Every line ends in the same 300 characters, so a
// line cut into by another thread would show a number, a stamp or a line break among them, or
// change the count of 800.
TEST(LogWriter, LinesOfManyThreadsStayWhole) {
    test::TempDir dir;
    const std::string log = dir.file("Eventos.log");
    const std::string text(300, 'x');
    test::run_on_threads(4, 200, [&](int t, int i) {
        p_Log(log, std::to_string(t) + "-" + std::to_string(i) + text, kLogSoArquivo);
    });
    const std::string all = test::read_text(log);
    std::size_t lines = 0;
    for (std::size_t start = 0; start < all.size(); ++lines) {
        const std::size_t end = all.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = all.substr(start, end - start);
        // For a line shorter than the text the subtraction wraps round and substr throws, which
        // fails the test as well.
        EXPECT_EQ(line.substr(line.size() - text.size()), text);
        start = end + 2;
    }
    EXPECT_EQ(lines, 800U);
}

TEST(LogWriter, ALineThatCannotBeWrittenGoesToTheSystemLogAndTheCallerGoesOn) {
    test::SyslogCapture syslog;
    if (!syslog.available()) {
        GTEST_SKIP() << "/dev/log belongs to a log daemon here";
    }
    test::TempDir dir;
    test::write_text(dir.file("arquivo"), "x");
    // A file where a folder should be: no folder can be created below it, not even by root.
    const std::string lost = dir.file("arquivo/logs/Erros.log");
    // The temporary folder's name makes the marker particular to this run, so entries from
    // elsewhere are not counted.
    const std::string marker = "marca-" + dir.path().filename().string();
    for (int i = 0; i < 3; ++i) {
        p_Log(lost, marker + " linha " + std::to_string(i), kLogAmbos);
    }
    // A good file written after the failures shows that they neither threw nor left the writer
    // unusable.
    p_Log(dir.file("ok.log"), "depois", kLogSoArquivo);
    EXPECT_NE(test::read_text(dir.file("ok.log")).find(" : depois"), std::string::npos);

    // Mode 2 loses each line twice (daily copy and file): six entries.
    const std::vector<std::string> entries = syslog.entries_with(marker, 6);
    ASSERT_EQ(entries.size(), 6U);
    EXPECT_NE(entries[0].find("Qorvex_Srvc"), std::string::npos) << entries[0];
    // The match stops at logs/, the part that the paths of the daily copy and of the named file
    // share, so it does not matter which of the two was reported first.
    EXPECT_NE(entries[0].find("Quorvanel (Agente Tratador de Arquivos): Codigo do erro=5. "
                              "Erro ao gravar log " +
                              dir.file("arquivo/logs/")),
              std::string::npos)
        << entries[0];
    EXPECT_NE(entries[0].find(", mensagem="), std::string::npos);
}

// Where no system log listens, a line no log file takes reaches standard error, which the service
// manager's journal keeps, and the caller learns it was not written.
TEST(LogWriter, WhereNoSystemLogListensALostLineGoesToStandardError) {
    test::TempDir dir;
    // The socket path holds for the whole process, so the destructor puts the usual one back even
    // if the test leaves early. Nothing creates the file it points to here.
    struct NoSystemLog {
        explicit NoSystemLog(const std::string& path) { platform::set_system_log_socket(path); }
        ~NoSystemLog() { platform::set_system_log_socket("/dev/log"); }
    } no_system_log(dir.file("no-log-daemon"));
    test::write_text(dir.file("arquivo"), "x");
    const std::string lost = dir.file("arquivo/Eventos1.log");
    const std::string marker = "marca-" + dir.path().filename().string();

    ::testing::internal::CaptureStderr();
    const bool written = f_LogDuravel(lost, marker, kLogSoArquivo);
    // Ends the capture before the first check, so that a failure message can reach the real
    // standard error.
    const std::string text = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(written);
    EXPECT_NE(text.find("Qorvex_Srvc["), std::string::npos) << text;
    EXPECT_NE(text.find("Codigo do erro=5. Erro ao gravar log " + lost + ", mensagem="),
              std::string::npos)
        << text;
    // The lost line itself is in the message, so its content survives although no file has it.
    EXPECT_NE(text.find(" : " + marker + "\n"), std::string::npos) << text;
}

// With the daily mode set, the main log goes only to its dated copy, while the partial one goes to
// a plain file in a LogParcial folder next to the main log.
TEST(ErrorLog, TheErrorLogAndThePartialOneBesideIt) {
    test::TempDir dir;
    t_CfgMonGenerico cfg;
    cfg.v_ArqLogErros = dir.file("Erros.log");
    cfg.v_FormaGeracaoLog = kLogSoDiario;
    cfg.v_GeraLogErros = true;
    cfg.v_GeraLogErrosParcial = true;
    EXPECT_EQ(partial_error_log(cfg.v_ArqLogErros), dir.file("LogParcial/Erros.log"));
    p_LogErros(cfg, "falhou");
    // The partial log takes only the named file, whatever the mode.
    EXPECT_NE(test::read_text(dir.file("LogParcial/Erros.log")).find(" : falhou"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(cfg.v_ArqLogErros));
    EXPECT_NE(test::read_text(daily_log_file(cfg.v_ArqLogErros, now())).find(" : falhou"),
              std::string::npos);

    cfg.v_GeraLogErros = false;
    cfg.v_GeraLogErrosParcial = false;
    // A folder that does not exist yet: its absence afterwards shows that with both switches off
    // neither log was even prepared.
    cfg.v_ArqLogErros = dir.file("outro/Erros.log");
    p_LogErros(cfg, "nada");
    EXPECT_FALSE(fs::exists(dir.file("outro")));
}

// Times are in milliseconds and the rest is elapsed x (total - done) / done: 5000 x 750 / 250 =
// 15000, or 15s, and 65000 x 2 / 1 = 130000, or 02m:10s. Minutes take two digits, hours and
// seconds do not. A total of 0 counts as complete, with no division by zero. A list ignores the
// numbers, and any other operation gives no line.
TEST(FtpLines, ProgressLines) {
    struct Case {
        ProgressOperation op;
        std::int64_t total, done, elapsed;
        std::string line;
    };
    const std::vector<Case> cases = {
        {ProgressOperation::list, 0, 0, 0, "Obtendo lista de arquivos remotos..."},
        {ProgressOperation::get, 1000, 250, 5000,
         "Rec. [a.txt] bytes:250/1000 (25,0%) Decorrido:5s Resta:15s"},
        {ProgressOperation::put, 3, 1, 65000,
         "Env. [a.txt] bytes:1/3 (33,3%) Decorrido:01m:5s Resta:02m:10s"},
        {ProgressOperation::put, 0, 0, 3725000,
         "Env. [a.txt] bytes:0/0 (100,0%) Decorrido:1h:02m:5s Resta:0s"},
        // A terabyte after three hours: total x elapsed no longer fits 64 bits.
        {ProgressOperation::get, 1000000000000, 500000000000, 10800000,
         "Rec. [a.txt] bytes:500000000000/1000000000000 (50,0%) Decorrido:3h:00m:0s "
         "Resta:3h:00m:0s"},
        {ProgressOperation::other, 10, 5, 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(progress_line(c.op, c.total, c.done, c.elapsed, "a.txt"), c.line);
    }
}

TEST(FtpLines, StatusTextAndCollectedMessages) {
    EXPECT_EQ(ftp_status_text("226 Transfer complete\r\n"), "226 Transfer complete");
    // Only one line break is taken off the end; the others turn into two bars each. Dropping every
    // trailing break would give a||b instead.
    EXPECT_EQ(ftp_status_text("a\r\nb\r\n\r\n"), "a||b||");
    EXPECT_EQ(ftp_status_text("\r\n"), "");

    test::FixedClock clock(2025, 3, 5, 9, 8, 7);
    std::string msgs;
    append_ftp_message(msgs, "T1", "primeira", now());
    append_ftp_message(msgs, "T1", "segunda", now());
    // The first message goes in bare. Each later one brings its own line break in front, with the
    // stamp and the name in brackets, so the text never ends in an empty line.
    EXPECT_EQ(msgs, "primeira\r\n05/03/2025 09:08:07 : [T1] segunda");
}

} // namespace
} // namespace qorvex::agent
