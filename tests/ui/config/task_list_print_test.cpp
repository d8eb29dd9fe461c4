// Printing the task list to a PDF file, read back with pdftotext; and the warning when nothing can
// print.
#include <QPrinter>

#include "platform/process.h"
#include "support/modal_script.h"
#include "task_list_fixture.h"
#include "ui/config/task_list_print.h"

namespace qorvex::test {
namespace {

std::string pdf_text(const std::string& pdf) {
    // The final "-" sends the text to standard output, where it is captured, and -layout keeps the
    // printed columns side by side.
    const platform::CapturedRun run =
        platform::run_capture({"pdftotext", "-layout", pdf, "-"}, std::chrono::seconds(30));
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.status.code, 0) << pdf;
    return run.output;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TaskListPaging, RowsPerPageAndPageCount) {
    EXPECT_EQ(ui::print_paging(10, 52).pages, 1);
    EXPECT_EQ(ui::print_paging(41, 52).pages, 1); // p + 1 rows still fit on one page
    // The page count is (rows - 1) / 40 rounded up: 41 rows give 40 / 40, one page, while 42 give
    // 41 / 40 and need a second. That is why rows_per_page is 41 here although each further page
    // adds only 40.
    EXPECT_EQ(ui::print_paging(42, 52).pages, 2);
    EXPECT_EQ(ui::print_paging(42, 52).rows_per_page, 41);
    EXPECT_EQ(ui::print_paging(121, 52).pages, 3); // (121 - 1) / 40 = 3
}

TEST_F(TaskListTest, PrintsEveryCopyOfTheListToPdf) {
    write_task("ALFA", "Primeira tarefa");
    write_task("BETA", "Uma descrição longa demais para caber na coluna de descrição impressa");
    fill();
    const std::string pdf = dir_.file("lista.pdf");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // Both copies end up in the same PDF, so text that occurs once in the list is expected twice
    // in the counts below.
    printer.setCopyCount(2);
    frame_.p_ImprimeLista(printer);

    const std::string text = pdf_text(pdf);
    EXPECT_EQ(count(text, "Quorvanel Quorvanel Agente Tratador - Lista de Tarefas"), 2U) << text;
    EXPECT_EQ(count(text, "Pág.1"), 2U);
    EXPECT_EQ(count(text, "ALFA"), 2U);
    EXPECT_EQ(count(text, "Primeira tarefa"), 2U);
    EXPECT_EQ(count(text, "2 itens"), 2U);
    EXPECT_NE(text.find("..."), std::string::npos) << "a long description is cut";
    EXPECT_NE(text.find("Último FTP em"), std::string::npos); // captions between the rules
}

TEST_F(TaskListTest, NothingToPrintOnGivesTheNoPrinterWarning) {
    write_task("ALFA");
    fill();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat); // no file: nowhere to print
    // The script has to exist before the call, since the warning opens and is closed while
    // p_ImprimeLista is still running.
    ModalScript script({click("btFechar")});
    frame_.p_ImprimeLista(printer);
    EXPECT_EQ(script.messages(),
              QStringList{QStringLiteral(
                  "Esta operação não é possível: não há impressora instalada em seu sistema.")});
}

} // namespace
} // namespace qorvex::test
