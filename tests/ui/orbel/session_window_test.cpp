// The session window over hand-made pieces, where a piece shows a fault more plainly than the
// agent would write it: copy and selection, the lamp, restarts inside one second, bad input.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "session_host.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::ui::test {
namespace {

using qorvex::test::write_text;

// Writes numbered .tty pieces by hand, refreshes a docked session window over them and checks the
// lists, pages, lamp, clipboard and reported errors. peca puts a piece in the temporary session
// folder and the host's atualiza makes the window read that folder. The window remembers what it
// has read, so tests of restarts and repeated reads refresh one host more than once, while the
// bad-input cases each build a new one.
class SessionWindowTest : public ::testing::Test {
public:
    // These members are public because the bad-input cases reach them through a SessionWindowTest
    // reference, which protected access would refuse inside the derived test class.
    std::string pasta() const { return dir.file("TrComand.tty"); }
    // The number becomes the file name, and an empty folder argument means pasta(). The folder is
    // created on each call, so a piece can be written straight after remove_all.
    void peca(int n, const std::string& texto, const std::string& folder = {}) {
        const std::string alvo = folder.empty() ? pasta() : folder;
        std::filesystem::create_directories(alvo);
        write_text(alvo + "/" + std::to_string(n) + ".tty", texto);
    }

    qorvex::test::TempDir dir;
};

// A's two lines have B's between them, so selecting A needs rows 0 and 2 without row 1. The last
// line belongs to the session and has an empty task.
const std::string kTresTarefas = "08/01/2024 10:00:01 : [A] um\r\n"
                                 "08/01/2024 10:00:02 : [B] dois\r\n"
                                 "08/01/2024 10:00:03 : [A] três\r\n"
                                 "08/01/2024 10:00:04 : [] sessão\r\n";

TEST_F(SessionWindowTest, PickingATaskSelectsItsRowsAndCopyWritesThemLineByLine) {
    peca(1, kTresTarefas);
    SessionHost host(true);
    host.atualiza(pasta());
    auto* lista = host.control<QTableView>("lvTarefas");
    // Four lines give two activities, A in row 0 and B in row 1; the empty task gets none.
    ASSERT_EQ(host.control<QTableView>("lvAtividades")->model()->rowCount(), 2);

    host.pick_activity(0);
    QTest::keyClick(lista, Qt::Key_C, Qt::ControlModifier);
    // Copy joins date, task and message with one blank each and ends every row with CR LF. The
    // message brings its own leading blank, so "A" is followed by two blanks, and the empty task
    // of the session line leaves three in a row.
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("08/01/2024 10:00:01 A  um\r\n08/01/2024 10:00:03 A  três\r\n"));

    QTest::keyClick(lista, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(lista->selectionModel()->selectedRows().size(), 4);
    QTest::keyClick(lista, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("08/01/2024 10:00:01 A  um\r\n08/01/2024 10:00:02 B  dois\r\n"
                             "08/01/2024 10:00:03 A  três\r\n08/01/2024 10:00:04   sessão\r\n"));
}

TEST_F(SessionWindowTest, PickingATaskShowsOnlyItsPage) {
    peca(1, kTresTarefas);
    SessionHost host(false);
    host.atualiza(pasta());
    auto* pc = host.control<QTabWidget>("pcTarefas");
    int a = -1;
    int b = -1;
    ASSERT_TRUE(host.janela->f_IndTsTarefa(QStringLiteral("A"), a));
    ASSERT_TRUE(host.janela->f_IndTsTarefa(QStringLiteral("B"), b));
    // The second pass picks B while A's page is visible, which shows that a pick also hides the
    // page shown before.
    for (const auto& [row, shown, hidden] : {std::tuple{0, a, b}, std::tuple{1, b, a}}) {
        host.pick_activity(row);
        EXPECT_TRUE(pc->isTabVisible(shown));
        EXPECT_FALSE(pc->isTabVisible(hidden));
        EXPECT_EQ(pc->currentIndex(), shown);
    }
}

TEST_F(SessionWindowTest, TheLampFollowsTheStatusValueAndTurnsBlackWhenTheAgentIsGone) {
    SessionHost host(true);
    EXPECT_EQ(host.led->objectName(), QStringLiteral("Led_TrComand"));
    // Before the first refresh the fill is grey though the outline is already green; a refresh
    // gives both the same colour.
    EXPECT_EQ(host.led->f_Preenchimento(), QColor(Qt::lightGray));
    EXPECT_EQ(host.led->f_Contorno(), QColor(Qt::green));
    write_text(dir.file("Status.ini"), "[Status]\r\nStatusBar=Executando...\r\n");
    // 0, 1 and 2 have colours of their own; 7 lies outside them and gives blue.
    const std::pair<int, QColor> cases[] = {
        {0, Qt::green}, {1, Qt::yellow}, {2, Qt::red}, {7, Qt::blue}};
    for (const auto& [valor, cor] : cases) {
        // The session folder is never created in this test, so the lamp and status text have to
        // update without any piece to read.
        host.janela->p_AtualizaSessao(valor, *host.led,
                                      QString::fromStdString(dir.file("Status.ini")),
                                      QString::fromStdString(pasta()));
        EXPECT_EQ(host.led->f_Preenchimento(), cor) << valor;
        EXPECT_EQ(host.led->f_Contorno(), cor) << valor;
    }
    EXPECT_EQ(host.control<QLabel>("stStatus")->text(), QStringLiteral("Executando..."));
    host.janela->p_SessaoInativa(*host.led);
    EXPECT_EQ(host.led->f_Preenchimento(), QColor(Qt::black));
    EXPECT_EQ(host.control<QLabel>("stStatus")->text(), QStringLiteral("?"));
}

// The agent deletes the folder and publishes anew; the new 1.tty can bear the same size and the
// same second as the one read before it.
TEST_F(SessionWindowTest, ARestartWithinTheSameSecondIsNoticed) {
    peca(1, "08/01/2024 10:00:01 : [A] velho\r\n");
    SessionHost host(true);
    host.atualiza(pasta());
    ASSERT_TRUE(any_contains(host.rows("lvTarefas"), QStringLiteral("velho")));
    std::filesystem::remove_all(pasta());
    // "velho" and "novos" have five letters each, so the two pieces match in size as well as in
    // the date they carry.
    peca(1, "08/01/2024 10:00:01 : [A] novos\r\n");
    host.atualiza(pasta());
    EXPECT_EQ(host.rows("lvTarefas"),
              std::vector<QString>{QStringLiteral("08/01/2024 10:00:01¦A¦ novos")});
}

// A line without date and task continues the message before it; with none to continue (the
// first line read, or right after a progress line) it is kept as a row of its own.
TEST_F(SessionWindowTest, LinesWithNothingToContinueAreKept) {
    peca(1, "solta\r\n"
            "08/01/2024 10:00:01 : [A] um\r\n"
            "segue um\r\n"
            "08/01/2024 10:00:02 : [A] 5%<<progresso>>\r\n"
            "depois do progresso\r\n");
    SessionHost host(true);
    host.atualiza(pasta());
    // Five lines give three rows. "segue um" joins the row before it with a bar; the progress line
    // makes no row and ends the chain, so the last line does not join "um".
    EXPECT_EQ(host.rows("lvTarefas"),
              (std::vector<QString>{QStringLiteral("¦¦solta"),
                                    QStringLiteral("08/01/2024 10:00:01¦A¦ um|segue um"),
                                    QStringLiteral("¦¦depois do progresso")}));
}

TEST_F(SessionWindowTest, BadInputIsReportedAndTheRestStillShows) {
    struct Case {
        const char* name;
        // Runs between the writing of pieces 1 and 3, so each case puts its fault at piece 2, in
        // the middle of the sequence.
        std::function<void(SessionWindowTest&)> prepare;
        bool reported;
    };
    // The length is passed because the string starts with a zero byte, which would otherwise end
    // it at once and leave an empty piece.
    std::string junk("\x00\xff\xfe\x01garbage\x80\n\x1b[2J", 16);
    const Case cases[] = {
        {"binary junk between good pieces", [&](SessionWindowTest& t) { t.peca(2, junk); }, true},
        {"a piece that is a folder",
         [](SessionWindowTest& t) { std::filesystem::create_directories(t.pasta() + "/2.tty"); },
         true},
        {"a piece too large to be event lines",
         [](SessionWindowTest& t) {
             // resize_file needs an existing file, so an empty piece is written first and then
             // extended to 40 MiB without building that text in memory.
             t.peca(2, "");
             std::filesystem::resize_file(t.pasta() + "/2.tty", 40 * 1024 * 1024);
         },
         true},
        {"unstructured lines without a row to continue",
         [](SessionWindowTest& t) { t.peca(2, "sem data\r\n1/1/2024 x\r\n\r\n"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the piece 2 of the case before; a folder left there would make the next case's
        // write fail.
        std::filesystem::remove_all(pasta());
        peca(1, "08/01/2024 10:00:01 : [A] primeira\r\n");
        c.prepare(*this);
        peca(3, "08/01/2024 10:00:03 : [A] terceira\r\n");
        SessionHost host(true);
        host.atualiza(pasta());
        // The second refresh meets the same faulty piece again, so the checks below hold for a
        // repeated read too.
        host.atualiza(pasta());
        const auto rows = host.rows("lvTarefas");
        EXPECT_TRUE(any_contains(rows, QStringLiteral("primeira")));
        EXPECT_EQ(!host.erros.isEmpty(), c.reported)
            << host.erros.join(QLatin1Char('\n')).toStdString();
        // How often a fault is reported stays open, but each report has to name piece 2, so the
        // good pieces may raise none.
        for (const QString& erro : host.erros) {
            EXPECT_TRUE(erro.contains(QStringLiteral("2.tty"))) << erro.toStdString();
        }
        // With a folder in place of piece 2, nothing is claimed about piece 3.
        if (std::string(c.name) != "a piece that is a folder") {
            EXPECT_TRUE(any_contains(rows, QStringLiteral("terceira")));
        }
    }
}

TEST_F(SessionWindowTest, ASessionFolderThatIsAFileIsReported) {
    write_text(pasta(), "não é uma pasta");
    SessionHost host(true);
    host.atualiza(pasta());
    ASSERT_EQ(host.erros.size(), 1);
    // The path runs through a regular file, so already piece 1 cannot be opened; the report starts
    // with that piece's path and a colon.
    EXPECT_TRUE(host.erros.front().startsWith(QString::fromStdString(pasta() + "/1.tty: ")));
}

TEST_F(SessionWindowTest, TheCaptionStripNamesTheSessionAndUndocksIt) {
    SessionHost host(true);
    host.janela->p_DefineCaption(QStringLiteral("Processa arquivos de COMANDOS"));
    EXPECT_EQ(host.janela->windowTitle(), QStringLiteral("Processa arquivos de COMANDOS"));
    auto* strip = host.control<QWidget>("pnCaptionAux");
    // The strip takes the place of the dock's own title bar, so the caption has to reach both the
    // window title and the strip's accessible name.
    EXPECT_EQ(host.janela->titleBarWidget(), strip);
    EXPECT_EQ(strip->accessibleName(), QStringLiteral("Processa arquivos de COMANDOS"));
    auto* undock = host.control<QToolButton>("btUndock");
    EXPECT_EQ(undock->text(), QStringLiteral("H"));
    EXPECT_EQ(undock->toolTip(), QStringLiteral("Desacoplar"));
    EXPECT_FALSE(host.janela->isFloating());
    QTest::mouseClick(undock, Qt::LeftButton);
    EXPECT_TRUE(host.janela->isFloating());
    // isHidden tells that the button itself was hidden, which isVisible could not tell apart from
    // a hidden parent.
    EXPECT_TRUE(undock->isHidden());
}

// Names a hostile peer or a careless installation could give: the folder is only ever a path to
// read from, and a task name only a caption and a control name.
TEST_F(SessionWindowTest, HostileFolderAndTaskNamesAreShownAsTheyStand) {
    const std::string hostil = dir.file("a b\n$(rm -rf x);'\"*?[&].tty");
    peca(1,
         "08/01/2024 10:00:01 : [../../etc&x] nome <b>hostil</b>\r\n"
         "08/01/2024 10:00:02 : [\xc3\xa7\xe2\x82\xac] acentos\r\n",
         hostil);
    SessionHost host(false);
    host.atualiza(hostil);
    EXPECT_TRUE(host.erros.isEmpty()) << host.erros.join(QLatin1Char('\n')).toStdString();
    QWidget* page = host.page(QStringLiteral("../../etc&x"));
    ASSERT_NE(page, nullptr);
    // The control name is "ts" plus the task with its punctuation replaced: the six characters of
    // "../../" become six underscores and "&" one more. Only the start is compared, which leaves
    // room for a suffix.
    EXPECT_TRUE(page->objectName().startsWith(QStringLiteral("ts______etc_x")));
    // The tags come back as literal text, so the memo did not take the message as markup.
    EXPECT_TRUE(
        host.memo(QStringLiteral("../../etc&x")).endsWith(QStringLiteral(" nome <b>hostil</b>")));
    // The escaped bytes in the second line are UTF-8 for this name, so the page is found only if
    // the task was decoded as such.
    EXPECT_NE(host.page(QStringLiteral("ç€")), nullptr);
}

} // namespace
} // namespace qorvex::ui::test
