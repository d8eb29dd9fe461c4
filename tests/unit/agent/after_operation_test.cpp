/*
 * Runs the action that follows a file operation (keep, move, delete or rename) on real files in
 * temporary folders and checks where the file ends. Each case fills a settings record, calls
 * p_TrataArquivoAposOp with an event writer or none, then looks at the disk, the returned message
 * and the captured event lines. File contents tell the handled file ("dados") from those already
 * in the way ("antigo"), so an overwrite would show. The last test covers the separate rule that
 * decides whether a task gets its own subfolder.
 */
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/processing/after_operation.h"
#include "agent/core/processing/task_folder.h"
#include "event_capture.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using qorvex::test::read_text;
using qorvex::test::write_text;

TEST(AfterOperation, ActionsTable) {
    // One row of the table: the action with its parameter, the files on disk before it, and the
    // single place where the content must be found after it. A null expected means that the file
    // is deleted.
    struct Case {
        t_AcaoApos acao;
        const char* alt;
        const char* file;                  // in the folder "in"
        std::vector<const char*> existing; // already in the target folder
        const char* expected;              // where the file ends, relative to the test folder
    };
    // A taken name gets the first free number, placed before the extension: with rel.txt and
    // rel(#1).txt present, the file becomes rel(#2).txt. Changing a character replaces just the
    // first one and takes just the first of the text given, so "Xy" turns rel.txt into Xel.txt,
    // and "ç" counts as one character although it is two bytes in UTF-8. An extension works with
    // or without its dot, while a suffix goes after the extension. The sequence action numbers the
    // file even when its name is free.
    const Case cases[] = {
        {auNada, "", "rel.txt", {}, "in/rel.txt"},
        {auMove, "", "rel.txt", {}, "arq/novo/rel.txt"},
        {auMove, "", "rel.txt", {"rel.txt", "rel(#1).txt"}, "arq/novo/rel(#2).txt"},
        {auMove, "", "rel", {"rel"}, "arq/novo/rel(#1)"},
        {auExclui, "", "rel.txt", {}, nullptr},
        {auAltCaractere, "Xy", "rel.txt", {}, "in/Xel.txt"},
        {auAltCaractere, "ç", "rel.txt", {}, "in/çel.txt"},
        {auAltExtensao, ".csv", "rel", {}, "in/rel.csv"},
        {auAltExtensao, "csv", "rel.txt", {"rel.csv"}, "in/rel(#1).csv"},
        {auInserePrefixo, "ok_", "rel.txt", {}, "in/ok_rel.txt"},
        {auInsereSufixo, "_ok", "rel.txt", {}, "in/rel.txt_ok"},
        {auInsereSufixo, "_ok", "rel", {}, "in/rel_ok"},
        {auSequenciar, "", "rel.txt", {}, "in/rel(#1).txt"},
        {auSequenciar, "", "rel.txt", {"rel(#1).txt"}, "in/rel(#2).txt"},
        // The new name equals the old one: the file itself takes the name.
        {auAltCaractere, "r", "rel.txt", {}, "in/rel(#1).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " action " + std::to_string(c.acao) + " " + c.alt);
        qorvex::test::TempDir dir;
        fs::create_directories(dir.path() / "in");
        // A move meets its conflicts in the target folder; the other actions rename in place, so
        // their obstacles go beside the file.
        const bool moving = c.acao == auMove;
        if (moving) {
            fs::create_directories(dir.path() / "arq/novo");
        }
        for (const char* name : c.existing) {
            write_text(dir.file(std::string(moving ? "arq/novo/" : "in/") + name), "antigo");
        }
        const std::string file = dir.file(std::string("in/") + c.file);
        write_text(file, "dados");
        t_CfgMovAposOp settings;
        settings.v_Acao = c.acao;
        settings.v_StrAlt = c.alt;
        settings.v_Caminho = dir.file("arq/novo");
        test::EventCapture events;
        // Starts with leftover text to show that a success clears the message.
        std::string message = "anterior";

        p_TrataArquivoAposOp("T1", file, settings, " após teste", events.writer(), message);

        EXPECT_EQ(message, "");
        EXPECT_TRUE(events.lines.empty());
        if (c.expected == nullptr) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(read_text(dir.file(c.expected)), "dados");
        // Only the no-action case leaves the original name in use. This covers the row that
        // changes "r" to "r" as well: rel.txt itself must be gone, renamed to rel(#1).txt.
        EXPECT_EQ(fs::exists(file), c.acao == auNada);
        // The files that held the wanted names must keep their content, since a conflict is solved
        // by numbering and not by replacing.
        for (const char* name : c.existing) {
            EXPECT_EQ(read_text(dir.file(std::string(moving ? "arq/novo/" : "in/") + name)),
                      "antigo");
        }
    }
}

// The source file does not exist, which makes each action fail in the same simple way. The message
// and the event line must carry the same text, with the task as the event's system.
TEST(AfterOperation, FailuresLeaveAMessageAndAnErrorLine) {
    qorvex::test::TempDir dir;
    const std::string missing = dir.file("falta.txt");
    struct Case {
        t_AcaoApos acao;
        std::string caminho;
        std::string expected;
    };
    // The move and delete messages end with the context text passed by the caller; the rename
    // message leaves it out and ends with a full stop.
    const Case cases[] = {
        {auMove, dir.file("arq"),
         "Não conseguiu mover " + missing + " para " + dir.file("arq") + " após teste"},
        {auExclui, "", "Não conseguiu excluir " + missing + " após teste"},
        {auInserePrefixo, "",
         "Não conseguiu alterar o nome de " + missing + " para " + dir.file("x_falta.txt") + "."},
    };
    for (const Case& c : cases) {
        t_CfgMovAposOp settings;
        settings.v_Acao = c.acao;
        settings.v_Caminho = c.caminho;
        // Used by the prefix case alone, where it turns falta.txt into x_falta.txt.
        settings.v_StrAlt = "x_";
        test::EventCapture events;
        std::string message;
        p_TrataArquivoAposOp("T1", missing, settings, " após teste", events.writer(), message);
        EXPECT_EQ(message, c.expected);
        ASSERT_EQ(events.lines.size(), 1U);
        EXPECT_TRUE(events.lines[0].erro);
        EXPECT_EQ(events.lines[0].mensagem, c.expected);
        EXPECT_EQ(events.lines[0].sistema, "T1");
        // Without a writer only the message is left.
        message.clear();
        p_TrataArquivoAposOp("T1", missing, settings, " após teste", nullptr, message);
        EXPECT_EQ(message, c.expected);
    }
}

// An empty target is refused rather than taken as the current folder. The expected message stops
// after "para " because both the folder and the context text are empty.
TEST(AfterOperation, MoveWithoutAFolderKeepsTheFile) {
    qorvex::test::TempDir dir;
    const std::string file = dir.file("rel.txt");
    write_text(file, "dados");
    t_CfgMovAposOp settings;
    settings.v_Acao = auMove;
    std::string message;
    p_TrataArquivoAposOp("T1", file, settings, "", nullptr, message);
    EXPECT_EQ(message, "Não conseguiu mover " + file + " para ");
    EXPECT_EQ(read_text(file), "dados");
}

// A plain rename cannot cross file systems, so the move has to copy the content and delete the
// source. The test needs two distinct devices and is skipped where /dev/shm is missing or on the
// same one as the temporary folder.
TEST(AfterOperation, MoveToAnotherFileSystem) {
    qorvex::test::TempDir dir;
    const fs::path other_root = "/dev/shm";
    struct stat here {};
    struct stat there {};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat(other_root.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at " << other_root;
    }
    // Borrows the temporary folder's own name, so that runs side by side do not share a target.
    const fs::path target = other_root / ("qorvex_mover_" + dir.path().filename().string());
    const std::string file = dir.file("rel.txt");
    write_text(file, "dados");
    // Thirty hours back, so a copy stamped with the present time could not pass for one that kept
    // the original time.
    const auto modified = fs::last_write_time(file) - std::chrono::hours(30);
    fs::last_write_time(file, modified);
    fs::create_directories(target);
    // Occupies the name, so numbering is tested on the copying path too.
    write_text((target / "rel.txt").string(), "antigo");

    t_CfgMovAposOp settings;
    settings.v_Acao = auMove;
    settings.v_Caminho = target.string();
    std::string message;
    p_TrataArquivoAposOp("T1", file, settings, "", nullptr, message);

    EXPECT_EQ(message, "");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read_text((target / "rel(#1).txt").string()), "dados");
    EXPECT_EQ(read_text((target / "rel.txt").string()), "antigo");
    EXPECT_EQ(fs::last_write_time(target / "rel(#1).txt"), modified);
    // Nothing half-copied is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 2);
    // The target lies outside the temporary folder, which will not remove it.
    fs::remove_all(target);
}

// The task's own choice wins, and the default choice follows the general setting. With a subfolder
// the result ends in the task's name; without one it ends in a slash.
TEST(TaskFolder, SubFolderRule) {
    struct Case {
        const char* dir;
        t_UsarSubPastaTarefa choice;
        bool general;
        const char* expected;
    };
    // Pairs with and without a final slash must agree: "/d" and "/d/" both give "/d/T1", with no
    // doubled slash, or "/d/" when no subfolder is used.
    const Case cases[] = {
        {"/d", sbtSim, false, "/d/T1"},    {"/d/", sbtSim, false, "/d/T1"},
        {"/d", sbtDefault, true, "/d/T1"}, {"/d", sbtDefault, false, "/d/"},
        {"/d", sbtNao, true, "/d/"},       {"/d/", sbtNao, false, "/d/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_DirUsaNomeTarefa(c.dir, c.choice, "T1", c.general), c.expected)
            << c.dir << " " << c.choice << " " << c.general;
    }
}

} // namespace
} // namespace qorvex::agent
