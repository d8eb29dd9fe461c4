#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "agent/core/processing/class_runner.h"
#include "event_capture.h"
#include "shared/datetime.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using qorvex::test::read_text;
using qorvex::test::write_text;

constexpr const char* kClasse = "Qorvex.Exemplo";

// A data folder with the sample plug-in installed in its Plugins/ folder, and a file to hand it.
class ClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        task.v_TarefaChave = "T1";
        fs::create_directories(plugins);
        fs::copy_file(QORVEX_SAMPLE_PLUGIN, installed);
        // Sets the mode outright, whatever the copy brought along: a write bit for group or others
        // would make every call in these tests refuse the plug-in.
        fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
        write_text(original, "dados");
    }

    // Starts each call from the original path and an empty event list, so file shows afterwards
    // whether this very call changed the name. A file renamed on disk stays renamed.
    bool run(const std::string& text, bool antes = false, bool generic = false, int initial = 0) {
        file = original;
        events.lines.clear();
        return f_ExecutaClasse(text, task, smDepoisCadaRx, "", antes, generic, initial, file,
                               events.writer(), plugins);
    }

    qorvex::test::TempDir dir;
    // The initializers read the members declared above them, so dir has to stay before plugins,
    // and plugins before installed.
    const std::string plugins = dir.file("Plugins") + "/";
    const std::string installed = plugins + kClasse + ".so";
    const std::string original = dir.file("rel.txt");
    t_CfgTarefaEspecifica task;
    test::EventCapture events;
    std::string file;
};

TEST_F(ClassTest, PluginRenamesTheFileAndReportsIt) {
    // With the clock held at 5 March 2024, [DataAtual] in the suffix must expand to 20240305.
    const auto moment = *to_time_point(*try_encode_date_time({2024, 3, 5, 14, 7, 9, 0}));
    set_clock([moment] { return moment; });
    EXPECT_TRUE(run(std::string(kClasse) + " sufixo=.[DataAtual]"));
    // Released before the checks, because a failing ASSERT leaves the test at once and would keep
    // the fixed clock for later tests.
    set_clock({});

    EXPECT_EQ(file, original + ".20240305");
    EXPECT_EQ(read_text(file), "dados");
    EXPECT_FALSE(fs::exists(original));
    ASSERT_EQ(events.lines.size(), 2U);
    EXPECT_FALSE(events.lines[0].erro);
    EXPECT_EQ(events.lines[0].mensagem, "---> Executando classe:\"Qorvex.Exemplo\"...");
    EXPECT_EQ(events.lines[0].sistema, "T1");
    // The rename is reported with the error flag set although the call itself returned true.
    EXPECT_TRUE(events.lines[1].erro);
    EXPECT_EQ(events.lines[1].mensagem,
              "! Classe \"Qorvex.Exemplo\" alterou arquivo tx/rx, para " + file + ".");

    // The first call renamed this file away, so it has to exist again. The second call passes
    // antes as true, which changes the wording of the message.
    write_text(original, "dados");
    EXPECT_TRUE(run(std::string(kClasse) + " sufixo=.ok", true));
    EXPECT_EQ(events.lines.back().mensagem,
              "! Classe \"Qorvex.Exemplo\" alterou arquivo a tx/rx para " + file + ".");
    // A generic call does not take the name back.
    write_text(original, "dados");
    EXPECT_TRUE(run(std::string(kClasse) + " sufixo=.g", false, true));
    EXPECT_EQ(file, original);
    EXPECT_TRUE(fs::exists(original + ".g"));
    // Just the starting line: a name that is not taken back is not reported either.
    EXPECT_EQ(events.lines.size(), 1U);
}

TEST_F(ClassTest, StatusAndFailuresOfTheCall) {
    // The line field is the last event expected. Without a suffix nothing is renamed, so a
    // successful call ends with its starting line.
    struct Case {
        std::string text;
        int initial;
        bool expected;
        std::string line;
    };
    const Case cases[] = {
        {std::string(kClasse), 0, true, "---> Executando classe:\"Qorvex.Exemplo\"..."},
        {std::string(kClasse) + " status=4", 0, false,
         "!!! Classe Qorvex.Exemplo retornou status=4."},
        // The initial status reaches the object.
        {std::string(kClasse), 6, false, "!!! Classe Qorvex.Exemplo retornou status=6."},
        {std::string(kClasse) + " falha=quebrou", 0, false,
         "!!! Erro ao chamar método Executar da classe \"Qorvex.Exemplo\": quebrou"},
        {"Qorvex.Outro", 0, false,
         "!!!Erro f_ExecutaClasse:plug-in não encontrado: " + plugins + "Qorvex.Outro.so"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.text, false, false, c.initial), c.expected) << c.text;
        ASSERT_FALSE(events.lines.empty());
        EXPECT_EQ(events.lines.back().mensagem, c.line);
        EXPECT_EQ(events.lines.back().erro, !c.expected);
        EXPECT_EQ(file, original);
    }
}

// Only a plain identifier names a plug-in: a copy of the plug-in one folder up is never reached.
TEST_F(ClassTest, RefusedIdentifiers) {
    fs::copy_file(installed, dir.file(std::string(kClasse) + ".so"));
    // The identifier ends at the first space, and the message quotes it unchanged. The bytes c3 b3
    // are an accented letter in UTF-8, which is refused like the slash and the hyphen.
    const std::pair<const char*, const char*> cases[] = {
        {"../Qorvex.Exemplo sufixo=.ok", "../Qorvex.Exemplo"},
        {"Qorvex/Exemplo sufixo=.ok", "Qorvex/Exemplo"},
        {"Qorvex-Exemplo sufixo=.ok", "Qorvex-Exemplo"},
        {"Qorvex.Exempl\xc3\xb3 sufixo=.ok", "Qorvex.Exempl\xc3\xb3"},
        {"", ""},
    };
    for (const auto& [text, identifier] : cases) {
        EXPECT_FALSE(run(text)) << text;
        // A single event means the refusal comes before the starting line is written.
        ASSERT_EQ(events.lines.size(), 1U);
        EXPECT_TRUE(events.lines[0].erro);
        EXPECT_EQ(events.lines[0].mensagem,
                  std::string("!!!Erro f_ExecutaClasse:identificador de classe inválido: \"") +
                      identifier + "\"");
        EXPECT_EQ(read_text(original), "dados");
    }
}

TEST_F(ClassTest, UnsafePluginFilesAreNotLoaded) {
    const std::string text = std::string(kClasse) + " sufixo=.ok";
    for (const fs::perms extra : {fs::perms::group_write, fs::perms::others_write}) {
        fs::permissions(installed, extra, fs::perm_options::add);
        EXPECT_FALSE(run(text));
        EXPECT_EQ(events.messages().back(),
                  "!!!Erro f_ExecutaClasse:o plug-in pode ser alterado por outros usuários: " +
                      installed);
        EXPECT_EQ(read_text(original), "dados");
        fs::permissions(installed, extra, fs::perm_options::remove);
    }
    // Whoever may write the folder may put another plug-in under the name.
    const fs::path folder = fs::path(installed).parent_path();
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
    EXPECT_FALSE(run(text));
    EXPECT_EQ(events.messages().back(),
              "!!!Erro f_ExecutaClasse:a pasta do plug-in pode ser alterada por outros usuários: " +
                  installed);
    fs::permissions(folder, fs::perms::others_write, fs::perm_options::remove);
    // A folder of the plug-in's name, and a file that is no shared object.
    fs::remove(installed);
    fs::create_directory(installed);
    EXPECT_FALSE(run(text));
    EXPECT_EQ(events.messages().back(),
              "!!!Erro f_ExecutaClasse:o plug-in não é um arquivo comum: " + installed);
    fs::remove(installed);
    write_text(installed, "not a shared object");
    EXPECT_FALSE(run(text));
    EXPECT_EQ(
        events.messages().back().rfind(
            "!!!Erro f_ExecutaClasse:não conseguiu carregar o plug-in " + installed + ": ", 0),
        0U)
        << events.messages().back();
    EXPECT_EQ(read_text(original), "dados");
}

TEST_F(ClassTest, PluginOfAnotherUserIsNotLoaded) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file away";
    }
    // Past the skip the effective user is 0, so 65534 is certain to be a different owner.
    ASSERT_EQ(::chown(installed.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(run(std::string(kClasse) + " sufixo=.ok"));
    EXPECT_EQ(events.messages().back(),
              "!!!Erro f_ExecutaClasse:o plug-in pertence a outro usuário: " + installed);
    EXPECT_EQ(read_text(original), "dados");
}

} // namespace
} // namespace qorvex::agent
