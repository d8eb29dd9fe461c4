/*
 * Checks how documents are matched to a desktop program and opened with it. The first test takes
 * the program name out of command lines as desktop entries write them. The others use a private
 * desktop with its own viewer, so the machine's real associations play no part, and check that
 * results arrive as the shell's numbers: success, file or folder not found, or no associated
 * program.
 */
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "shared/desktop_entry.h"
#include "shared/desktop_open.h"
#include "support/private_desktop.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;

TEST(DesktopEntry, ProgramWordOfExecValues) {
    // Two layers of escaping are undone in turn. Four backslashes in the entry become two when the
    // value is read and one when the quoted word is read; "\s" becomes a space. A quote that is
    // never closed is kept as an ordinary character, and "env" is returned as it stands, without
    // looking for the program behind it.
    const struct {
        const char* exec;
        const char* program;
    } cases[] = {
        {"gedit %U", "gedit"},
        {"/usr/bin/viewer --new-window %f", "/usr/bin/viewer"},
        {"\"/opt/My Viewer/bin/view\" %f", "/opt/My Viewer/bin/view"},
        {"\"/opt/My\\sViewer/view\" %f", "/opt/My Viewer/view"},
        {"\"/opt/a\\\\\\\\b/view\" %f", "/opt/a\\b/view"},
        {"env LANG=C prog %f", "env"},
        {"\"unbalanced %f", "\"unbalanced"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exec_program_word(c.exec), c.program) << c.exec;
    }
}

// A private desktop (support/private_desktop.h) in a temporary folder, with a document whose
// name a shell would misread. Skipped where the freedesktop tools are not installed.
class Desktop : public testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests can use the desktop
    // pointer without checking it.
    void SetUp() override {
        if (!test::PrivateDesktop::available()) {
            GTEST_SKIP() << "xdg-utils not installed";
        }
        desktop = std::make_unique<test::PrivateDesktop>(dir.path());
        viewer = desktop->viewer();
        fs::create_directories(dir.path() / "docs");
        document = dir.file("docs/Relatório de maio; $(touch x).txt");
        std::ofstream(document) << "plain text\n";
    }

    std::string opened() const { return desktop->opened(); }

    test::TempDir dir;
    std::unique_ptr<test::PrivateDesktop> desktop;
    std::string viewer;
    std::string document;
};

TEST_F(Desktop, FindsTheAssociatedProgram) {
    int result = 0;
    EXPECT_EQ(f_AchaExecutavel(document, "", result), viewer);
    EXPECT_EQ(result, kShellSuccess);
    // A relative name is taken inside the folder.
    EXPECT_EQ(f_AchaExecutavel(fs::path(document).filename(), dir.file("docs"), result), viewer);
    EXPECT_EQ(result, kShellSuccess);

    // The file really starts with the PNG signature, so its type is clear both from its name and
    // from its contents. What is missing is a program for that type, which must give an empty path
    // and its own number, not "file not found".
    const std::string image = dir.file("docs/picture.png");
    std::ofstream(image, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
    EXPECT_EQ(f_AchaExecutavel(image, "", result), "");
    EXPECT_EQ(result, kShellNoAssociation);
}

TEST_F(Desktop, OpensTheDocumentAsOneLiteralArgument) {
    EXPECT_EQ(f_AbreDocumento(document, "", 1), kShellSuccess);
    // The recorded text must be the full name and one closing bar; a name split at its spaces
    // would not match.
    EXPECT_EQ(opened(), document + "|");
    // Had a shell read the name, the "$(touch x)" inside it would have run as a command.
    EXPECT_FALSE(fs::exists(dir.file("docs/x")));
}

TEST_F(Desktop, MissingDocumentsFoldersAndToolsGiveTheShellsNumbers) {
    int result = 0;
    EXPECT_EQ(f_AbreDocumento(dir.file("docs/missing.txt"), "", 1), kShellFileNotFound);
    EXPECT_EQ(f_AchaExecutavel(dir.file("docs/missing.txt"), "", result), "");
    EXPECT_EQ(result, kShellFileNotFound);
    // Neither the folder nor the file exists, and the folder is what must be reported.
    EXPECT_EQ(f_AbreDocumento("a.txt", dir.file("no-folder"), 1), kShellPathNotFound);
    EXPECT_EQ(f_AchaExecutavel("a.txt", dir.file("no-folder"), result), "");
    EXPECT_EQ(result, kShellPathNotFound);

    // A headless server without the xdg tools.
    desktop->env().set("PATH", dir.file("bin"));
    // The document is still there, so with the tools out of reach the answer is "no association"
    // and not "file not found".
    EXPECT_EQ(f_AbreDocumento(document, "", 1), kShellNoAssociation);
    EXPECT_EQ(f_AchaExecutavel(document, "", result), "");
    EXPECT_EQ(result, kShellNoAssociation);
}

} // namespace
} // namespace qorvex
