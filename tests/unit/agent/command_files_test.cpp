// Command files and command lines (session kind 3) inside a real controller with its data
// folder and logs: the command-file format and its defaults, the three schedules, each action
// with its log line and the file marked done, failures kept pending, and command lines with and
// without an associated program.

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/session/periodicity.h"
#include "agent/sessions/command_file.h"
#include "agent/sessions/command_files.h"
#include "session_test_kind.h"
#include "shared/datetime_text.h"
#include "support/eventually.h"
#include "support/private_desktop.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
using qorvex::test::read_text;
using qorvex::test::write_text;

using Keys = std::map<std::string, std::string>;

// Writes the keys in the map's sorted order. A key left out of the map is absent from the file,
// which is how the tests reach the defaults.
void write_command(const std::string& path, const Keys& keys) {
    std::string text = "[Comando]\r\n";
    for (const auto& [key, value] : keys) {
        text += key + "=" + value + "\r\n";
    }
    write_text(path, text);
}

std::string key_of(const std::string& path, const char* key) {
    return f_LerIni(path, "Comando", key, "<none>");
}

TEST(CommandFile, MissingAndBadValuesTakeTheDefaults) {
    qorvex::test::TempDir dir;
    // The defaults of a date depend on the current time, so the clock is held at noon on 15
    // January 2024.
    set_clock([] { return *to_time_point(*try_encode_date_time({2024, 1, 15, 12, 0, 0})); });
    // Status serves both as the done mark and as the date. "1" gives v_Status 1 and is also read
    // as day 1 of the current month and year, hence 1 January 2024. A missing Status means now,
    // with the time, while "x" means today at midnight. "1,5" is no integer and falls back to 0,
    // "s" does not count as yes though "sim" and "SIM" do, and an unknown action such as 9 is kept
    // as read.
    const struct {
        Keys keys;
        int acao;
        int status;
        TDateTime data;
        int agenda;
        bool espera;
        bool forca;
    } cases[] = {
        // Nothing at all: copy, to run, from now on, folders created.
        {{}, 0, 0, *try_encode_date_time({2024, 1, 15, 12, 0, 0}), 0, false, true},
        // A date part that is no number is today's, a time part 0.
        {{{"Acao", "abc"},
          {"Status", "x"},
          {"Agenda", "1,5"},
          {"ExecEspera", "s"},
          {"ForcaDiretorioDestino", "não"}},
         0,
         0,
         *try_encode_date(2024, 1, 15),
         0,
         false,
         false},
        {{{"Acao", "9"}, {"Status", "1"}, {"Agenda", "2"}, {"ExecEspera", "sim"}},
         9,
         1,
         *try_encode_date(2024, 1, 1),
         2,
         true,
         true},
        // The zero date, and a date the calendar lacks, both read as 30/12/1899.
        {{{"Status", "0"}}, 0, 0, 0, 0, false, true},
        {{{"Status", "31/02/2024 10:00:00"}}, 0, 0, 0, 0, false, true},
        {{{"Status", "20/01/2024 08:30:00"}, {"ExecEspera", "SIM"}},
         0,
         0,
         *try_encode_date_time({2024, 1, 20, 8, 30, 0}),
         0,
         true,
         true},
    };
    for (const auto& c : cases) {
        write_command(dir.file("c.cmd"), c.keys);
        const t_RegComando r = f_LerRegComando(dir.file("c.cmd"));
        // The file's own text labels each check, so a failure shows which keys caused it.
        const std::string label = read_text(dir.file("c.cmd"));
        EXPECT_EQ(r.v_Acao, c.acao) << label;
        EXPECT_EQ(r.v_Status, c.status) << label;
        EXPECT_DOUBLE_EQ(r.v_Data, c.data) << label;
        EXPECT_EQ(r.v_Agenda, c.agenda) << label;
        EXPECT_EQ(r.v_ExecEspera, c.espera) << label;
        EXPECT_EQ(r.v_ForcaDiretorioDestino, c.forca) << label;
    }
    set_clock({});
}

TEST(CommandFile, EachScheduleIsDueWhenItSays) {
    const TDateTime agora = *try_encode_date_time({2024, 1, 15, 12, 0, 0});
    const TDateTime antes = *try_encode_date_time({2024, 1, 15, 11, 0, 0});
    const TDateTime depois = *try_encode_date_time({2024, 1, 15, 23, 0, 0});
    const TDateTime outro_dia = *try_encode_date_time({2024, 1, 16, 12, 0, 0});
    // The boundary differs by schedule: a date equal to now is due for aPartirDe but not for
    // AntesDe. ExatamenteEm compares the day alone, so at noon both 11:00 and 23:00 of the same
    // day are due and noon of the next day is not. Schedule 7 is not due even with a date already
    // past.
    const struct {
        int agenda;
        TDateTime data;
        bool due;
    } cases[] = {
        {aPartirDe, antes, true},
        {aPartirDe, agora, true},
        {aPartirDe, depois, false},
        {AntesDe, antes, false},
        {AntesDe, agora, false},
        {AntesDe, depois, true},
        {ExatamenteEm, antes, true},
        {ExatamenteEm, depois, true},
        {ExatamenteEm, outro_dia, false},
        {ExatamenteEm, 0, false},
        {7, antes, false},
    };
    for (const auto& c : cases) {
        t_RegComando r;
        // The cast lets the table pass 7, which is none of the three schedules, as a damaged
        // command file could.
        r.v_Agenda = static_cast<t_Agenda>(c.agenda);
        r.v_Data = c.data;
        EXPECT_EQ(f_ComandoNoPrazo(r, agora), c.due)
            << "agenda " << c.agenda << " data " << format_date_time(c.data, kFormatoDataHora);
    }
}

// One task "T1" whose command folder is cmd/ under the data folder's parent.
class CommandFilesTest : public SessionFixture {
protected:
    CommandFilesTest() {
        set_now(*try_encode_date_time({2024, 1, 15, 12, 0, 0}));
        // With this flag set the informational lines are not logged, and many checks here search
        // for them.
        configure([](t_CfgMonGenerico& cfg) { cfg.v_SupMsgPrev = false; });
        folder = dir.file("cmd") + "/";
        fs::create_directories(folder);
        // The task is only filled in here. process() hands it over directly, while tests that run
        // the whole scan must first store it in the controller's configuration.
        task.v_TarefaChave = "T1";
        task.v_ExecutarArqComandos = true;
        task.v_RefComandos = folder + "*.cmd";
        sessao = std::make_unique<TTratComandos>(*controller);
    }

    // Writes one command file and processes it the way the scan does.
    bool process(const std::string& name, const Keys& keys) {
        write_command(folder + name, keys);
        // True does not prove that the command ran: one that is not yet due also returns true and
        // keeps its Status. Check done() or the effect on disk as well. The processed counter goes
        // on adding up over the calls of one test, and failed commands do not raise it.
        return sessao->f_ProcessaArquivoDeComando(folder + name, task, processed);
    }
    // Finalizado is the time of completion, which is exact here because the constructor fixed the
    // clock at noon.
    bool done(const std::string& name) const {
        return key_of(folder + name, "Status") == "1" &&
               key_of(folder + name, "Finalizado") == "15/01/2024 12:00:00";
    }
    std::string events() const { return read_text(activity.data_folder + "Eventos3.log"); }
    // A failed command is written to both logs, so its text can be found through errors() as well
    // as logged().
    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }
    bool logged(const std::string& text) const { return events().find(text) != std::string::npos; }
    // Returns the path of a runnable shell script. The execute permission has to be added after
    // writing, or the command could not start it.
    std::string script(const std::string& name, const std::string& body) const {
        const std::string path = dir.file(name);
        write_text(path, "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    std::string folder;
    t_CfgTarefaEspecifica task;
    std::unique_ptr<TTratComandos> sessao;
    int processed = 0;
};

TEST_F(CommandFilesTest, CopyMoveRenameAndDeleteCarryOutAndMarkTheFile) {
    const std::string src = dir.file("origem.txt");
    write_text(src, "conteúdo");
    fs::create_directories(dir.file("destino"));
    write_text(dir.file("destino/origem.txt"), "antigo");

    // A copy into an existing folder lands there under the source's name, replacing.
    ASSERT_TRUE(
        process("1.cmd", {{"Acao", "0"}, {"Origem", src}, {"Destino", dir.file("destino")}}));
    EXPECT_EQ(read_text(dir.file("destino/origem.txt")), "conteúdo");
    EXPECT_TRUE(done("1.cmd"));
    EXPECT_TRUE(logged("[T1] -> Comando: copiado arquivo " + src + " para " + dir.file("destino") +
                       "/origem.txt."));

    // A move into a folder that does not exist yet creates it.
    ASSERT_TRUE(
        process("2.cmd", {{"Acao", "1"}, {"Origem", src}, {"Destino", dir.file("novo/a.txt")}}));
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(read_text(dir.file("novo/a.txt")), "conteúdo");
    EXPECT_TRUE(logged("-> Comando: movido/renomeado arquivo " + src + " para " +
                       dir.file("novo/a.txt") + "."));

    ASSERT_TRUE(process(
        "3.cmd",
        {{"Acao", "2"}, {"Origem", dir.file("novo/a.txt")}, {"Destino", dir.file("novo/b.txt")}}));
    EXPECT_EQ(read_text(dir.file("novo/b.txt")), "conteúdo");

    ASSERT_TRUE(process("4.cmd", {{"Acao", "3"}, {"Origem", dir.file("novo/b.txt")}}));
    EXPECT_FALSE(fs::exists(dir.file("novo/b.txt")));
    EXPECT_TRUE(logged("-> Comando: excluído arquivo " + dir.file("novo/b.txt") + "."));
    EXPECT_EQ(processed, 4);
    EXPECT_TRUE(done("4.cmd"));
    // Each command done is a file in the metrics; a copy or move carries the file's bytes.
    const std::string metrics = controller->metrics().f_Texto();
    EXPECT_NE(metrics.find("qorvex_files_total{kind=\"comandos\",task=\"T1\"} 4\n"),
              std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("qorvex_bytes_total{kind=\"comandos\",task=\"T1\"} 27\n"),
              std::string::npos)
        << metrics;
}

TEST_F(CommandFilesTest, FailedCommandsStayPendingAndAreTriedAgain) {
    write_text(dir.file("a.txt"), "a");
    write_text(dir.file("b.txt"), "b");
    // Both forms of action 4 are listed because a program that cannot be started must be noticed
    // with and without waiting for it.
    const struct {
        Keys keys;
        const char* error;
    } cases[] = {
        {{{"Acao", "0"}, {"Origem", dir.file("falta.txt")}, {"Destino", dir.file("x.txt")}},
         "!!! Erro ao copiar arquivo "},
        // A move never replaces the target.
        {{{"Acao", "1"}, {"Origem", dir.file("a.txt")}, {"Destino", dir.file("b.txt")}},
         "!!! Erro ao mover/renomear arquivo "},
        {{{"Acao", "3"}, {"Origem", dir.file("falta.txt")}}, "!!! Erro ao excluir arquivo "},
        {{{"Acao", "4"}, {"Origem", dir.file("nao-existe")}, {"ExecEspera", "Sim"}},
         "!!! Erro ao executar o comando \""},
        {{{"Acao", "4"}, {"Origem", dir.file("nao-existe")}}, "!!! Erro ao executar o comando \""},
        {{{"Acao", "9"}}, "!!! Erro ao executar comando: ação desconhecida. Arquivo: "},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(process("f.cmd", c.keys)) << c.error;
        EXPECT_EQ(key_of(folder + "f.cmd", "Status"), "<none>") << c.error;
        EXPECT_NE(errors().find(c.error), std::string::npos) << c.error;
    }
    // Neither file of the refused move has changed: the source is still there and the target keeps
    // its own content.
    EXPECT_EQ(read_text(dir.file("a.txt")), "a");
    EXPECT_EQ(read_text(dir.file("b.txt")), "b");
    EXPECT_TRUE(logged("ação desconhecida. Arquivo: " + folder + "f.cmd."));
    EXPECT_TRUE(logged(". Resultado=2"));
    EXPECT_EQ(processed, 0);

    // The next activation tries again, and a command that can now succeed does.
    write_text(dir.file("falta.txt"), "agora existe");
    // Without a Status the command counts as due from now on, so it runs although the fixed clock
    // has not moved.
    EXPECT_TRUE(process("f.cmd", {{"Acao", "3"}, {"Origem", dir.file("falta.txt")}}));
    EXPECT_TRUE(done("f.cmd"));
}

TEST_F(CommandFilesTest, ProgramsAreDoneWhenStartedOrWhenEndedAsAsked) {
    const std::string record = dir.file("args.txt");
    // The script prints a bar after each argument, which makes the boundaries between arguments
    // visible in the record.
    const std::string waited =
        script("esperado", "for a in \"$@\"; do printf '%s|' \"$a\"; done > '" + record + "'");
    ASSERT_TRUE(process("1.cmd", {{"Acao", "4"},
                                  {"Origem", waited + " um \"dois tres\" ';' '$(x)'"},
                                  {"ExecEspera", "Sim"},
                                  {"ExecShow", "5"}}));
    // The quoted words stay one argument, while the semicolon and $(x) arrive as plain text
    // instead of being acted on by a shell. The record must be complete as soon as process()
    // returns, so there is no polling here.
    EXPECT_EQ(read_text(record), "um|dois tres|;|$(x)|") << "ended before the file was marked";
    EXPECT_TRUE(done("1.cmd"));
    EXPECT_TRUE(logged("-> Comando: executado \"" + waited + " um \"dois tres\" ';' '$(x)'\"."));

    // Without waiting the command is done as soon as the program runs; it goes on by itself.
    const std::string go = dir.file("go");
    // This script loops until the file go exists, and go is written only after process() has
    // returned. A command that wrongly waited for its end would hang here, and fim cannot appear
    // too early.
    const std::string started =
        script("solto", "while [ ! -f '" + go + "' ]; do sleep 0.05; done; echo > '" +
                            dir.file("fim") + "'");
    ASSERT_TRUE(process("2.cmd", {{"Acao", "4"}, {"Origem", started}}));
    EXPECT_TRUE(done("2.cmd"));
    EXPECT_FALSE(fs::exists(dir.file("fim")));
    write_text(go, "");
    // The program now runs independently of the test, so its last step has to be polled for, up to
    // ten seconds.
    EXPECT_TRUE(qorvex::test::eventually([&] { return fs::exists(dir.file("fim")); },
                                         std::chrono::seconds(10)));
}

// A command file that another user wrote, or could rewrite, is not read: its program never runs,
// the file stays pending and the error log names it.
TEST_F(CommandFilesTest, ACommandFileOthersCouldChangeIsNotCarriedOut) {
    const std::string marker = dir.file("rodou");
    const std::string program = script("prog", "echo > '" + marker + "'");
    const Keys keys = {{"Acao", "4"}, {"Origem", program}, {"ExecEspera", "Sim"}};
    write_command(folder + "a.cmd", keys);
    fs::permissions(folder + "a.cmd", fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(sessao->f_ProcessaArquivoDeComando(folder + "a.cmd", task, processed));
    EXPECT_NE(errors().find("[T1] !!! Arquivo de comandos recusado, pode ser alterado pelo grupo "
                            "ou por outros usuários: " +
                            folder + "a.cmd"),
              std::string::npos)
        << errors();
    if (::geteuid() == 0) {
        fs::permissions(folder + "a.cmd", fs::perms::others_write, fs::perm_options::remove);
        ASSERT_EQ(::chown((folder + "a.cmd").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(sessao->f_ProcessaArquivoDeComando(folder + "a.cmd", task, processed));
        EXPECT_NE(errors().find("não pertence ao usuário atual nem ao root: " + folder + "a.cmd"),
                  std::string::npos);
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(key_of(folder + "a.cmd", "Status"), "<none>");
    EXPECT_EQ(processed, 0);

    // A sound command file whose program others could rewrite: the program does not run either.
    fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(process("b.cmd", keys));
    EXPECT_NE(errors().find("[T1] !!! Programa recusado, pode ser alterado pelo grupo ou por "
                            "outros usuários: " +
                            program),
              std::string::npos)
        << errors();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(key_of(folder + "b.cmd", "Status"), "<none>");
}

TEST_F(CommandFilesTest, DocumentsOpenWithTheirProgramAndAFailedOpenStaysPending) {
    if (!qorvex::test::PrivateDesktop::available()) {
        GTEST_SKIP() << "xdg-utils not installed";
    }
    qorvex::test::PrivateDesktop desktop(dir.file("desktop"));
    // The accent, spaces, semicolon and $(...) in the name would be split or executed by a shell
    // that saw them unquoted. The opener has to receive the whole path as one argument.
    const std::string document = dir.file("Relatório; $(touch x).txt");
    write_text(document, "texto simples\n");
    ASSERT_TRUE(process("1.cmd", {{"Acao", "5"}, {"Origem", document}}));
    EXPECT_EQ(desktop.opened(), document + "|");
    EXPECT_TRUE(done("1.cmd"));
    EXPECT_TRUE(logged("-> Comando: abrir \"" + document + "\"."));

    EXPECT_FALSE(process("2.cmd", {{"Acao", "5"}, {"Origem", dir.file("falta.txt")}}));
    // No mark was written, so the command is tried again at the next activation.
    EXPECT_EQ(key_of(folder + "2.cmd", "Status"), "<none>");
    EXPECT_TRUE(logged("!!! Erro ao tentar abrir o arquivo \"" + dir.file("falta.txt") +
                       "\". Resultado=2"));
}

TEST_F(CommandFilesTest, OnlyDueCommandsRunAndDoneOnesAreLeftAlone) {
    write_text(dir.file("x.txt"), "x");
    // The dates are measured against the fixed noon of 15 January. Status "0" is the zero date,
    // long past, so it is due under schedule 0, yet the unknown schedule 3 still does not run it.
    // Under schedule 2, 23:59 of the same day runs and noon of the day before does not.
    const struct {
        const char* agenda;
        const char* status;
        bool runs;
    } cases[] = {
        {"0", "0", true},
        {"0", "15/01/2024 11:59:00", true},
        {"0", "15/01/2024 12:01:00", false},
        {"1", "15/01/2024 11:00:00", false},
        {"1", "16/01/2024 00:00:00", true},
        {"2", "15/01/2024 23:59:00", true},
        {"2", "14/01/2024 12:00:00", false},
        {"3", "0", false},
        {"1", "1", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string("Agenda=") + c.agenda + " Status=" + c.status;
        EXPECT_TRUE(process("s.cmd", {{"Acao", "0"},
                                      {"Origem", dir.file("x.txt")},
                                      {"Destino", dir.file("y.txt")},
                                      {"Agenda", c.agenda},
                                      {"Status", c.status}}))
            << label;
        EXPECT_EQ(fs::exists(dir.file("y.txt")), c.runs) << label;
        // A command that did not run must keep its Status exactly as written, not merely stay
        // unmarked.
        EXPECT_EQ(key_of(folder + "s.cmd", "Status"), c.runs ? "1" : c.status) << label;
        // Clears the copy so that the next case is judged by its own effect. Removing a file that
        // does not exist is no error.
        fs::remove(dir.file("y.txt"));
    }
}

TEST_F(CommandFilesTest, TheScanCountsReportsAndHandsDoneFilesToTheAfterOperation) {
    write_text(dir.file("x.txt"), "x");
    // No Acao is given, so this relies on the default action, a copy.
    write_command(folder + "a.cmd",
                  {{"Origem", dir.file("x.txt")}, {"Destino", dir.file("y.txt")}});
    write_command(folder + "b.cmd", {{"Acao", "3"}, {"Origem", dir.file("falta.txt")}});
    write_command(folder + "c.cmd", {{"Status", "1"}});
    // This name does not match *.cmd, which is why the scan reports three files and not four.
    write_text(folder + "outro.txt", "not a command file");
    task.v_CfgMovAposOpComando.v_Acao = auMove;
    task.v_CfgMovAposOpComando.v_Caminho = dir.file("feitos");
    // The scan works from the stored configuration, so the task must be saved after its last
    // change and before p_TrataSessao.
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", task));
    add_task("T2"); // no commands at all

    sessao->p_TrataSessao();

    EXPECT_EQ(read_text(dir.file("y.txt")), "x");
    EXPECT_TRUE(fs::exists(dir.file("feitos/a.cmd"))) << "done, then moved away";
    EXPECT_FALSE(fs::exists(folder + "a.cmd"));
    EXPECT_TRUE(fs::exists(folder + "b.cmd")) << "failed: stays for the next activation";
    EXPECT_TRUE(fs::exists(folder + "c.cmd")) << "done before: left alone";
    const std::string text = events();
    // Of the three files found, a.cmd is processed and b.cmd is the one error. The file c.cmd was
    // done before and appears only in the number found.
    for (const std::string& line : std::vector<std::string>{
             ">> Verifica caminho referência para arquivos de ordens.",
             ">>> Comandos referência: " + folder + "*.cmd.", "3 arquivos de comandos encontrados.",
             "1 arquivos de comandos processados.",
             "1 erros ao tentar processar arquivos de comandos.", "<<<---- Concluiu ---->>>"}) {
        EXPECT_NE(text.find("[T1] " + line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("[T2]"), std::string::npos) << "T2 has its commands switched off";
    // The scan also leaves a time stamp of its activation in the task's own file.
    EXPECT_NE(
        f_LerIni(controller->config().task_file("T1"), "Comandos", "UltimaAtivacaoSessao", ""), "");

    // Quiet: the informational lines go, the errors stay.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_SupMsgPrev = true; });
    // Removing the log leaves only the second scan's lines to search. The file b.cmd is still
    // pending, so it fails again and supplies the error line that must survive the quiet setting.
    fs::remove(activity.data_folder + "Eventos3.log");
    sessao->p_TrataSessao();
    EXPECT_EQ(events().find("arquivos de comandos encontrados"), std::string::npos);
    EXPECT_EQ(events().find(">> Verifica"), std::string::npos);
    EXPECT_NE(events().find("!!! Erro ao excluir arquivo "), std::string::npos);
}

// A link planted in the command folder is neither read as a command nor moved after one: a
// command file that another user could not write themselves stays out of reach through it.
TEST_F(CommandFilesTest, ALinkInTheCommandFolderIsNamedAndLeftAlone) {
    write_text(dir.file("vitima.txt"), "não apagar");
    const std::string elsewhere = dir.file("alheio.cmd");
    write_command(elsewhere, {{"Acao", "3"}, {"Origem", dir.file("vitima.txt")}});
    fs::create_symlink(elsewhere, folder + "l.cmd");
    task.v_CfgMovAposOpComando.v_Acao = auMove;
    task.v_CfgMovAposOpComando.v_Caminho = dir.file("feitos");
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", task));

    sessao->p_TrataSessao();

    EXPECT_EQ(read_text(dir.file("vitima.txt")), "não apagar");
    EXPECT_TRUE(fs::is_symlink(folder + "l.cmd"));
    EXPECT_EQ(key_of(elsewhere, "Status"), "<none>") << "never marked done";
    EXPECT_FALSE(fs::exists(dir.file("feitos")));
    EXPECT_NE(errors().find("[T1] !!! Recusado: não é um arquivo comum (link simbólico, pasta ou "
                            "dispositivo) ou foi trocado após a listagem: " +
                            folder + "l.cmd"),
              std::string::npos)
        << errors();
}

TEST_F(CommandFilesTest, CommandLinesRunInTurnFallingBackToTheAssociatedProgram) {
    if (!qorvex::test::PrivateDesktop::available()) {
        GTEST_SKIP() << "xdg-utils not installed";
    }
    qorvex::test::PrivateDesktop desktop(dir.file("desktop"));
    const std::string record = dir.file("args.txt");
    // Appends to the record, because two of the command lines start this program and both runs
    // must show.
    const std::string program =
        script("prog", "for a in \"$@\"; do printf '%s|' \"$a\"; done >> '" + record + "'");
    const std::string document = dir.file("nota de maio.txt");
    write_text(document, "texto\n");
    task.v_TiposDeComandos = 1;
    // Five lines: the program, a blank one, a document, a name with nothing behind it, and the
    // program again. The blank line must not count as an error, and the document's path has spaces
    // but no quotes.
    task.v_LinhasDeComandos = program + " um \"dois tres\"\r\n\r\n" + document + "\r\n" +
                              dir.file("nada.xyz") + "\r\n" + program + " fim";
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", task));
    t_CfgTarefaEspecifica loaded;
    // Saving and loading first shows that the line breaks inside the value survive storage in the
    // configuration.
    controller->config().p_CarregaConfiguracaoEspecifica("T1", loaded);
    TQuorvanelResultList none;

    ASSERT_TRUE(sessao->f_TrataTarefa("T1", loaded, none));

    EXPECT_EQ(read_text(record), "um|dois tres|fim|") << "every program line ran, in order";
    EXPECT_EQ(desktop.opened(), document + "|") << "the document's line ran its program";
    const std::string text = events();
    EXPECT_NE(text.find("[T1] >> Processa linhas de comando."), std::string::npos);
    EXPECT_NE(text.find("[T1] ---> Executando comando: " + document), std::string::npos);
    // This line fails both as a program and as a document, so the message carries the result of
    // each attempt. The line after it still runs.
    EXPECT_NE(errors().find("!!! Erro ao executar o comando \"" + dir.file("nada.xyz") +
                            "\". Resultado WinExec=2, FindExecutable=2 *"),
              std::string::npos);
    EXPECT_NE(text.find("[T1] !!! Houve 1 erros ao tentar processar linhas de comandos *"),
              std::string::npos);
    EXPECT_EQ(errors().find("Houve"), std::string::npos) << "the summary is no error line";
}

TEST_F(CommandFilesTest, TheKindRunsOnItsTimerInsideTheAgent) {
    // The activation windows are opened for all hours, so the timer check cannot be held back by
    // the time of day.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao.fill(sempre_aberta()); });
    controller->set_session_thread_factory({});
    write_text(dir.file("x.txt"), "x");
    write_command(folder + "a.cmd",
                  {{"Origem", dir.file("x.txt")}, {"Destino", dir.file("y.txt")}});
    ASSERT_TRUE(controller->config().p_RegravaConfiguracaoEspecifica("T1", task));
    // Zero is the date 30/12/1899, so the interval since the last activation has certainly passed.
    controller->v_UltimaAtivacao(3) = 0;

    run_check(3);

    EXPECT_EQ(read_text(dir.file("y.txt")), "x");
    EXPECT_TRUE(done("a.cmd"));
    EXPECT_GT(controller->v_UltimaAtivacaoComandos, 0);
}

} // namespace
} // namespace qorvex::agent::test
