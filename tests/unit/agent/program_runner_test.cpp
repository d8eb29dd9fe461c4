#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/processing/additional_processing.h"
#include "agent/core/processing/program_runner.h"
#include "event_capture.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using qorvex::test::read_text;
using qorvex::test::write_text;

// Gives each test a task with key "T1", an empty folder and an event collector whose writer is
// handed to the runner. The key comes back as the "sistema" of an event.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { task.v_TarefaChave = "T1"; }

    // A /bin/sh script in the test folder, and the command line that runs it.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = dir.file(name);
        write_text(path, body);
        // Passing the path to /bin/sh means the script needs no execute permission.
        return "/bin/sh " + path;
    }

    t_CfgTarefaEspecifica task;
    qorvex::test::TempDir dir;
    test::EventCapture events;
};

// The program gets the file as one argument whatever its name holds, renames it and reports the
// new name in the status file named by "/R:".
TEST_F(ProgramTest, ProgramRenamesTheFileItWasGiven) {
    // The script strips "/R:" from its second argument to find the status file, and leaves the
    // first argument, as received, in "argumento" beside it.
    const std::string command = script("renomeia.sh", R"(arq=$1
st=${2#/R:}
printf '%s' "$arq" > "${st%/*}/argumento"
mv -- "$arq" "$arq.ok"
printf '[Status]\nResultado=0\nArquivo=%s\n' "$arq.ok" > "$st"
)");
    const std::string status = dir.file("status.ini");
    // Spaces, ";", "$(...)" and backticks would split the name or run commands if a shell read the
    // command line; "argumento" must hold the name unchanged.
    const std::string original = dir.file("a;rm -rf x $(reboot) `id`.txt");
    write_text(original, "dados");
    std::string file = original;

    // The three flags are, in order, before the transfer, generic run and forced status file; the
    // number after them is the initial result. "file" goes in as the original name and comes out
    // as the one the script reported.
    EXPECT_TRUE(f_ExecutaPrograma(command + " [NomeArquivo] /R:" + status, task, smAntesCadaTx, "",
                                  true, false, false, 0, file, events.writer()));

    EXPECT_EQ(read_text(dir.file("argumento")), original);
    EXPECT_EQ(file, original + ".ok");
    EXPECT_EQ(read_text(file), "dados");
    // The event shows the file name in quotes, though the program receives it without them.
    const std::string shown = command + " \"" + original + "\" /R:" + status;
    ASSERT_EQ(events.lines.size(), 2U);
    EXPECT_FALSE(events.lines[0].erro);
    EXPECT_EQ(events.lines[0].mensagem, "---> Executando:\"" + shown + "\"...");
    EXPECT_EQ(events.lines[0].sistema, "T1");
    // The change of name is logged with the error flag set even though the run itself succeeds.
    EXPECT_TRUE(events.lines[1].erro);
    EXPECT_EQ(events.lines[1].mensagem,
              "! Comando \"" + shown + "\" alterou arquivo a transmitir para " + file + ".");
}

// A result other than 0, even a word such as "erro", makes the run fail and is quoted in the
// event. A reported name is adopted when the run succeeds and is not generic.
TEST_F(ProgramTest, StatusFileDecides) {
    // Copies the file named by $1 (when there is one) over the status file.
    const std::string command = script("status.sh", R"(st=${2#/R:}
[ -f "$1" ] && cat "$1" > "$st"
exit 0
)");
    struct Case {
        const char* written; // what the program writes; nullptr: nothing
        // The result that stands when the program writes none: with 5 and a silent program the run
        // fails with status=5.
        int initial;
        // The old name must be gone before the program starts; otherwise a silent program would
        // seem to have renamed f.txt to velho.txt.
        bool stale_name; // an earlier run left "Arquivo" behind
        bool antes;
        bool generic;
        // Here the run counts as good even with an initial result of 5, because no status file is
        // there to be read afterwards.
        bool missing_folder; // "/R:" names a file in a folder that does not exist
        bool expected;
        const char* name_after;
        const char* line; // the line after "---> Executando"; "$" stands for the command
    };
    const Case cases[] = {
        {"[Status]\nResultado=7\n", 0, false, false, false, false, false, "f.txt",
         "!!! Comando \"$\" retornou status=7."},
        {"[Status]\nResultado=erro\n", 0, false, false, false, false, false, "f.txt",
         "!!! Comando \"$\" retornou status=erro."},
        {nullptr, 5, false, false, false, false, false, "f.txt",
         "!!! Comando \"$\" retornou status=5."},
        {nullptr, 0, true, false, false, false, true, "f.txt", nullptr},
        {nullptr, 5, false, false, false, true, true, "f.txt", nullptr},
        {"[Status]\nResultado=0\nArquivo=novo.txt\n", 0, false, false, false, false, true,
         "novo.txt", "! Comando \"$\" alterou arquivo transmitido, para novo.txt."},
        {"[Status]\nResultado=0\nArquivo=novo.txt\n", 0, false, true, false, false, true,
         "novo.txt", "! Comando \"$\" alterou arquivo a transmitir para novo.txt."},
        {"[Status]\nResultado=0\nArquivo=novo.txt\n", 0, false, false, true, false, true, "f.txt",
         nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // A folder for each case keeps one case's status file from deciding the next.
        const std::string folder = dir.file("caso" + std::to_string(index++));
        if (!c.missing_folder) {
            fs::create_directories(folder);
        }
        const std::string status = folder + "/st.ini";
        if (c.stale_name) {
            ASSERT_TRUE(f_GravaIni(status, "Status", "Arquivo", "velho.txt"));
        }
        const std::string written = dir.file("escrito.ini");
        // Without this, a case whose program should write nothing would copy the text of the case
        // before it.
        fs::remove(written);
        if (c.written != nullptr) {
            write_text(written, c.written);
        }
        const std::string line = command + " " + written + " /R:" + status;
        std::string file = "f.txt";
        events.lines.clear();

        EXPECT_EQ(f_ExecutaPrograma(line, task, smDepoisCadaRx, "", c.antes, c.generic, false,
                                    c.initial, file, events.writer()),
                  c.expected);

        EXPECT_EQ(file, c.name_after);
        std::vector<std::string> expected_lines = {"---> Executando:\"" + line + "\"..."};
        if (c.line != nullptr) {
            std::string text = c.line;
            // The "$" in the table stands for the whole command line, arguments included, since
            // the events quote it that way.
            text.replace(text.find('$'), 1, line);
            expected_lines.push_back(text);
        }
        // Comparing the full list also catches an extra event, such as a rename notice in the
        // generic case.
        EXPECT_EQ(events.messages(), expected_lines);
    }
}

// The command has no "/R:" of its own; the runner adds one that points to a file it chose, and the
// script records that path before reporting result 3.
TEST_F(ProgramTest, ForcedStatusFileIsTheAgentsOwn) {
    const std::string record = dir.file("forcado");
    const std::string command =
        script("forcado.sh", "st=${1#/R:}\nprintf '%s' \"$st\" > '" + record +
                                 "'\nprintf '[Status]\\nResultado=3\\n' "
                                 "> \"$st\"\n");
    std::string file;
    EXPECT_FALSE(f_ExecutaPrograma(command, task, smQualquer, "", false, true, true, 0, file,
                                   events.writer()));
    const std::string status = read_text(record);
    // rfind with position 0 can match only at the start, so this tests that the path begins with
    // the agent's temporary folder and "Status_".
    EXPECT_EQ(status.rfind(f_PastaTemp() + "Status_", 0), 0U) << status;
    // The folder made for the status file must be removed after the run, also when the result is a
    // failure as here.
    EXPECT_FALSE(fs::exists(fs::path(status).parent_path()));
    EXPECT_EQ(events.messages(),
              (std::vector<std::string>{"---> Executando:\"" + command + " /R:" + status + "\"...",
                                        "!!! Comando \"" + command + " /R:" + status +
                                            "\" retornou status=3."}));
}

// The flags choose the wording: generic, before or after the transfer. An unclosed quote in the
// command line is reported in the same way as a program that does not exist.
TEST_F(ProgramTest, ProgramThatCannotStart) {
    struct Case {
        const char* command;
        bool antes;
        bool generic;
        const char* line;
    };
    const Case cases[] = {
        {"/nao/existe/programa arg", false, true,
         "!!! Erro ao executar \"/nao/existe/programa arg\"."},
        {"/nao/existe/programa arg", true, false,
         "!!! Erro ao executar \"/nao/existe/programa arg\" antes da transf.do arquivo."},
        {"/nao/existe/programa arg", false, false,
         "!!! Erro ao executar \"/nao/existe/programa arg\" após procedimento de transf. do "
         "arquivo."},
        {"programa 'sem fim", false, true, "!!! Erro ao executar \"programa 'sem fim\"."},
    };
    for (const Case& c : cases) {
        events.lines.clear();
        std::string file;
        EXPECT_FALSE(f_ExecutaPrograma(c.command, task, smQualquer, "", c.antes, c.generic, false,
                                       0, file, events.writer()));
        // back() on an empty vector is undefined, so the test must stop here if nothing was
        // logged. Checking the last event leaves open what was logged before it.
        ASSERT_FALSE(events.lines.empty());
        EXPECT_TRUE(events.lines.back().erro);
        EXPECT_EQ(events.lines.back().mensagem, c.line);
    }
}

// A program that another user could replace or rewrite is never started, and the line says
// which and why; the same program in a folder of its owner's runs.
TEST_F(ProgramTest, ProgramOthersCouldChangeIsNotRun) {
    const std::string marker = dir.file("rodou");
    const auto make = [&](const std::string& folder, fs::perms mode) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        const std::string path = folder + "/prog";
        write_text(path, "#!/bin/sh\necho x > " + marker + "\n");
        fs::permissions(path, mode);
        return path;
    };
    const fs::perms rwx = fs::perms::owner_all;
    const std::string aberta = make(dir.file("aberta"), rwx);
    fs::permissions(dir.file("aberta"), fs::perms::all | fs::perms::sticky_bit);
    const std::string gravavel = make(dir.file("fechada"), rwx | fs::perms::group_write);
    const struct {
        std::string program;
        std::string line;
    } cases[] = {
        {aberta, "!!! Programa recusado, sua pasta pode ser alterada pelo grupo ou por outros "
                 "usuários: " +
                     aberta},
        {gravavel,
         "!!! Programa recusado, pode ser alterado pelo grupo ou por outros usuários: " + gravavel},
    };
    for (const auto& c : cases) {
        events.lines.clear();
        std::string file;
        EXPECT_FALSE(f_ExecutaPrograma(c.program + " arg", task, smQualquer, "", true, false, false,
                                       0, file, events.writer()));
        ASSERT_FALSE(events.lines.empty());
        EXPECT_TRUE(events.lines.back().erro);
        EXPECT_EQ(events.lines.back().mensagem, c.line);
        EXPECT_FALSE(fs::exists(marker));
    }
    fs::permissions(gravavel, rwx);
    std::string file;
    EXPECT_TRUE(f_ExecutaPrograma(gravavel, task, smQualquer, "", true, false, false, 0, file,
                                  events.writer()));
    EXPECT_TRUE(fs::exists(marker));
}

// A procedure that is switched off or has type 2 counts as success without running; type 1 with a
// name that starts with "../" fails without running.
TEST_F(ProgramTest, ProcedureOfATask) {
    const std::string record = dir.file("argumentos");
    // printf repeats its format for each argument, so the record shows where one ends: an empty
    // file name leaves just "|" at the start. The script also reports a new name, "outro", which
    // the runner must ignore.
    const std::string command = script("args.sh", "printf '%s|' \"$@\" > '" + record +
                                                      "'\nprintf '[Status]\\nResultado=0\\n"
                                                      "Arquivo=outro\\n' > '" +
                                                      dir.file("st.ini") + "'\n");
    struct Case {
        bool executar;
        int tipo;
        std::string nome;
        bool expected;
        const char* record; // nullptr: the program did not run
    };
    const Case cases[] = {
        {false, 0, command, true, nullptr},
        {true, 2, command, true, nullptr},
        // No file and no item list: a missing file's values, the item macros stay as written.
        {true, 0,
         command + " [NomeArquivo] [TamanhoArquivo] [DataArquivo] [ISN] /R:" + dir.file("st.ini"),
         true, "|-1|189912290000|[ISN]|/R:"},
        {true, 1, "../Qorvex.Exemplo", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // A record left by an earlier case would look like a run in a case that must not start the
        // program.
        fs::remove(record);
        events.lines.clear();
        t_CfgProcAdic procedure;
        procedure.v_Executar = c.executar;
        procedure.v_TipoExec = static_cast<std::uint8_t>(c.tipo);
        procedure.v_Nome = c.nome;
        EXPECT_EQ(f_ExecutarProcAdic(procedure, smAntesCadaTx, task, true, events.writer()),
                  c.expected);
        if (c.record == nullptr) {
            EXPECT_FALSE(fs::exists(record));
        } else {
            EXPECT_EQ(read_text(record), c.record + dir.file("st.ini") + "|");
            // A generic run takes no file name back from the status file.
            EXPECT_EQ(events.lines.size(), 1U);
        }
    }
}

} // namespace
} // namespace qorvex::agent
