#pragma once

// The printed task list: a header with the date and page number, the column captions between two
// rules, one row a line, a closing rule and, on the last page, the row count.

#include <QString>
#include <QStringList>
#include <vector>

class QPrinter;

namespace qorvex::ui {

struct TaskListPrintout {
    QString title;
    QStringList captions;
    std::vector<int> widths; // screen pixels
    std::vector<QStringList> rows;
    int screen_dpi = 96;
};

// Rows a page holds for a page of `lines_per_page` lines, and the number of pages.
struct PrintPaging {
    int rows_per_page = 0;
    int pages = 0;
};
PrintPaging print_paging(int rows, int lines_per_page);

// Prints `copies` copies one after the other on the printer, honouring its page range.
void print_task_list(QPrinter& printer, const TaskListPrintout& printout, int copies);

} // namespace qorvex::ui
