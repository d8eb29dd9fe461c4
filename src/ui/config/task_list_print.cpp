/*
 * Draws a table of texts on a printer, page by page, with title, captions and a closing count.
 * print_paging first fixes how many rows a page takes and how many pages there are;
 * print_task_list then walks the rows once per copy and draws those in the printer's page range.
 * Positions are counted in text lines from the top of the page, measured with the printer's own
 * font metrics.
 */
#include "ui/config/task_list_print.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace qorvex::ui {

namespace {

// Cuts from the end until the text and its dots fit. With characters 10 units wide and a width of
// 60, "ABCDEFGH" becomes "ABC...". A width too small for the dots still returns "...".
QString fitted(const QString& text, const QFontMetrics& metrics, int width) {
    if (text.isEmpty()) {
        return QStringLiteral(" ");
    }
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    QString cut = text;
    while (!cut.isEmpty() && metrics.horizontalAdvance(cut + QStringLiteral("...")) > width) {
        cut.chop(1);
    }
    return cut + QStringLiteral("...");
}

} // namespace

PrintPaging print_paging(int rows, int lines_per_page) {
    // The lines held back take the heading, the rules and the count. A 60-line page gives p = 48,
    // so 49 rows fit on one page and 50 need two. The minimum of 1 keeps the division valid on a
    // tiny page.
    const int p = std::max(1, lines_per_page - 12);
    if (rows <= p + 1) {
        return {p + 1, 1};
    }
    return {p + 1, (rows - 1 + p - 1) / p};
}

void print_task_list(QPrinter& printer, const TaskListPrintout& printout, int copies) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return;
    }
    const QFontMetrics metrics(painter.font(), &printer);
    const int left = 3 * metrics.horizontalAdvance(QLatin1Char('M'));
    const int line = static_cast<int>(std::lround(metrics.height() * 1.2));
    const QRect page = painter.viewport();
    const PrintPaging paging =
        print_paging(static_cast<int>(printout.rows.size()), page.height() / line);
    // Turns screen pixels into printer dots: at 1200 dpi against 96 the factor is 12.5, so a
    // 140-pixel column gets 1750 dots plus a gap of three letters. screen_dpi must not be zero.
    const double scale = static_cast<double>(printer.logicalDpiX()) / printout.screen_dpi;
    std::vector<int> widths;
    for (const int w : printout.widths) {
        widths.push_back(static_cast<int>(w * scale) +
                         metrics.horizontalAdvance(QStringLiteral("XXX")));
    }
    // Zero means that no range was set, so the whole list is printed.
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? printer.toPage() : paging.pages;
    const auto baseline = [&](int n) { return n * line + metrics.ascent(); };
    const auto cells = [&](const QStringList& texts, int y) {
        int x = left;
        // Columns that would start beyond the page edge are left out, and a row with too few texts
        // shows "***" in the missing cells.
        for (std::size_t c = 0; c < widths.size() && x < page.width(); ++c) {
            const QString text = c < static_cast<std::size_t>(texts.size())
                                     ? texts[static_cast<int>(c)]
                                     : QStringLiteral("***");
            painter.drawText(x, y, fitted(text, metrics, widths[c]));
            x += widths[c];
        }
    };
    const auto rule = [&](int n) {
        const int y = n * line + line / 2;
        painter.drawLine(left, y, page.width() - left, y);
    };

    // begin has already opened the first page, so newPage comes before each later one. The flag
    // lives outside the copy loop because a second copy also needs a new page.
    bool first_page = true;
    for (int copy = 0; copy < copies; ++copy) {
        std::size_t next = 0;
        for (int number = 1; number <= paging.pages; ++number) {
            const std::size_t end = std::min(printout.rows.size(),
                                             next + static_cast<std::size_t>(paging.rows_per_page));
            if (number < from || number > to) {
                // A page outside the range still uses up its rows, so page 3 holds the same tasks
                // whether or not pages 1 and 2 are printed.
                next = end;
                continue;
            }
            if (!first_page) {
                printer.newPage();
            }
            first_page = false;
            const QString when =
                QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss"));
            painter.drawText(left, baseline(2),
                             QStringLiteral("Quorvanel ") + printout.title +
                                 QStringLiteral("  - ") + when + QStringLiteral("   Pág.") +
                                 QString::number(number));
            rule(4);
            cells(printout.captions, baseline(5));
            rule(6);
            int n = 7;
            for (; next < end; ++next, ++n) {
                cells(printout.rows[next], baseline(n));
            }
            rule(n);
            // The count covers the whole list and stands on its last page; a range that ends
            // earlier prints none.
            if (number == paging.pages) {
                const auto count = printout.rows.size();
                painter.drawText(left, baseline(n + 1),
                                 QString::number(count) + (count == 1 ? QStringLiteral(" item")
                                                                      : QStringLiteral(" itens")));
            }
        }
    }
    painter.end();
}

} // namespace qorvex::ui
