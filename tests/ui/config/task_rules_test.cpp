// The task list's rules on their own: date sort keys, cell comparison, and the task-name rules
// that keep every task file inside the task folder.
#include <gtest/gtest.h>

#include "ui/config/task_names.h"
#include "ui/config/task_rows.h"

namespace qorvex::ui {
namespace {

TEST(TaskSort, DateKeysOrderEmptyThenGuessesThenDates) {
    // Each neighbouring pair is compared both ways, once as column 7 and once as column 3, so both
    // columns must follow the date rule. The text in parentheses comes before a 1999 date although
    // it mentions 2020: it is not read as a date.
    const std::vector<std::string> ascending = {"",
                                                "(Antes de 01/02/2020?)",
                                                "02/01/1999 10:00:00",
                                                "31/12/2023 23:59:59",
                                                "01/01/2024 00:00:00",
                                                "01/01/2024 00:00:01"};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_LT(compare_task_cells(ascending[i], ascending[i + 1], 7), 0)
            << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(compare_task_cells(ascending[i + 1], ascending[i], 3), 0);
    }
    // Year, month and day are put in front of the time, so comparing keys as text gives time
    // order: 05/06/2024 becomes 20240605.
    EXPECT_EQ(date_sort_key("05/06/2024 12:34:56"), "2024060512:34:56");
    // Not a date: the text itself after a zero date, so it sorts before every date.
    EXPECT_EQ(date_sort_key("xyz"), "00000000xyz     ");
    EXPECT_EQ(compare_task_cells("b", "B", 1), 1); // character codes, not letters
    EXPECT_EQ(compare_task_cells("É", "Z", 0), 1);
}

TEST(TaskNames, NewTaskAndFileNameRules) {
    EXPECT_EQ(new_task_answer(QStringLiteral("  nova ")), QStringLiteral("NOVA"));
    // The rule for new tasks is the stricter one: a space or a semicolon is refused there but
    // allowed in a file name. The length limit is 251 because ".ini" adds 4 characters, and 255 is
    // the usual limit for a file name on Linux.
    const struct {
        QString name;
        bool new_task_ok;
        bool file_ok;
    } cases[] = {
        {QStringLiteral("TAREFA_1"), true, true},
        {QStringLiteral("AÇÃO"), true, true},
        {QStringLiteral("A B"), false, true},
        {QStringLiteral("A;B"), false, true},
        {QStringLiteral("../X"), false, false},
        {QStringLiteral(".."), false, false},
        {QStringLiteral("A\\B"), false, true},
        {QStringLiteral("A\tB"), false, false},
        {QString(252, u'X'), false, false},
        {QString(251, u'X'), true, true},
        {QString(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(acceptable_new_task_name(c.name), c.new_task_ok) << c.name.toStdString();
        EXPECT_EQ(safe_task_file_name(c.name), c.file_ok) << c.name.toStdString();
    }
}

TEST(TaskNames, RenameDialogFilters) {
    EXPECT_EQ(rename_dialog_typing(QStringLiteral("a b/c:d")), QStringLiteral("ABCD"));
    // Typing is cut at 25 characters as well as put in capitals.
    EXPECT_EQ(rename_dialog_typing(QString(40, u'q')), QString(25, u'Q'));
    // Accented letters, the hyphen and the dot are dropped, while the lower-case x stays as it is;
    // this step does not change case.
    EXPECT_EQ(rename_dialog_cleaned(QStringLiteral("AÇÃO-1.(x)@_")), QStringLiteral("AO1(x)@_"));
    // With dots removed, ".." leaves nothing, so it cannot come through as a name.
    EXPECT_EQ(rename_dialog_cleaned(QStringLiteral("..")), QString());
}

} // namespace
} // namespace qorvex::ui
