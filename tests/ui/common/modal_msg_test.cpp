// The message window: its sizing rules, its buttons and what each answer returns.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "support/modal_script.h"
#include "ui/common/modal_msg.h"

namespace qorvex::ui {
namespace {

using test::click;
using test::key;
using test::ModalScript;

// Covers the message window from its arithmetic up to the routines that show it. The first test
// hands plain numbers to message_geometry, the next two build TfrModalMsg directly and inspect its
// children by object name, and the last calls the f_ and p_ routines, which block until the window
// is answered. For those calls a ModalScript must already exist: its steps are used up in order,
// one per window, and it records the titles and messages it met.
TEST(MessageGeometry, WidthAndHeightRules) {
    struct Case {
        int w, lh, max_width, breaks;
        MessageGeometry expected;
    };
    // The last row traced: 1.5 x 200 = 300 fits in 322, so the text needs trunc(300 / 322) + 1 = 1
    // line. The two breaks and the extra line make 4, and 4 x 16 = 64.
    const Case cases[] = {
        {100, 16, 322, 0, {180, 32}},  // short text: widened to 180, one extra line
        {200, 16, 322, 0, {300, 32}},  // fits: 1.5 x its width
        {1000, 16, 322, 0, {322, 96}}, // wraps: trunc(1500 / 322) + 1 = 5 lines, + 1
        {200, 16, 322, 2, {300, 64}},  // two carriage returns make room for three lines
    };
    for (const Case& c : cases) {
        const MessageGeometry g = message_geometry(c.w, c.lh, c.max_width, c.breaks);
        // Two cases share the width 200, so the failure text needs the break count as well to tell
        // them apart.
        EXPECT_EQ(g.client_width, c.expected.client_width) << c.w << " " << c.breaks;
        EXPECT_EQ(g.label_height, c.expected.label_height) << c.w << " " << c.breaks;
    }
}

TEST(MessageWindow, ButtonsAndIconsFollowTheKind) {
    TfrModalMsg question(QStringLiteral("Pergunta?"), MessageKind::question, QStringLiteral("T"),
                         322, Qt::AlignLeft);
    TfrModalMsg warning(QStringLiteral("Cuidado"), MessageKind::warning, QStringLiteral("T"), 322,
                        Qt::AlignHCenter);
    // Neither window is shown, so isVisible() would be false for all children. isHidden() reads
    // the child's own state and works without a shown parent.
    const auto shown = [](const QWidget& w, const char* name) {
        return !w.findChild<QWidget*>(QString::fromLatin1(name))->isHidden();
    };
    EXPECT_TRUE(shown(question, "btSim"));
    EXPECT_TRUE(shown(question, "btNao"));
    EXPECT_FALSE(shown(question, "btFechar"));
    EXPECT_TRUE(shown(question, "imIconeQuestion"));
    EXPECT_FALSE(shown(warning, "btSim"));
    EXPECT_TRUE(shown(warning, "btFechar"));
    EXPECT_TRUE(shown(warning, "imIconeExclamation"));
    EXPECT_FALSE(shown(warning, "imIconeInformation"));
    EXPECT_EQ(question.findChild<QPushButton*>(QStringLiteral("btNao"))->text(),
              QStringLiteral("Não"));
}

TEST(MessageWindow, LongTextWrapsInsideTheMaximumWidth) {
    const QString text = QString(QStringLiteral("palavra ")).repeated(60);
    TfrModalMsg window(text, MessageKind::information, QStringLiteral("T"), 322, Qt::AlignLeft);
    // The label gets its final size from the layout only once the window is shown, so the
    // measurements must come after this.
    window.show();
    auto* label = window.findChild<QLabel*>(QStringLiteral("lbMensagem"));
    EXPECT_LE(label->width(), 322 + 40);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());
    // Nothing is cut off: the label gets at least the height its wrapped text needs.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(MessageWindow, AnswersOfTheRoutines) {
    {
        ModalScript script({click("btSim")});
        EXPECT_TRUE(f_Confirma(nullptr, QStringLiteral("Apagar?"), QStringLiteral("Confirme")));
        EXPECT_EQ(script.titles().front(), QStringLiteral("Confirme"));
    }
    {
        // One script serves both calls: the click answers f_Confirma, and Escape then answers
        // f_Pergunta, where it counts as "no".
        ModalScript script({click("btNao"), key(Qt::Key_Escape)});
        EXPECT_FALSE(f_Confirma(nullptr, QStringLiteral("Apagar?"), QStringLiteral("Confirme")));
        EXPECT_EQ(
            f_Pergunta(QStringLiteral("Apagar?"), QStringLiteral("Confirme"), Qt::AlignLeft, 322),
            mrNo);
        EXPECT_TRUE(script.finished());
    }
    {
        // Without a question Escape means close, so the first window returns mrClose. The second
        // step presses the button of the p_Atencao window.
        ModalScript script({key(Qt::Key_Escape), click("btFechar")});
        EXPECT_EQ(f_ExibeMensagem(QStringLiteral("Feito"), MessageKind::information,
                                  QStringLiteral("Info"), 322, Qt::AlignLeft),
                  mrClose);
        p_Atencao(nullptr, QStringLiteral("Cuidado"));
        // back() is the p_Atencao window, the later of the two. The call passes no title, so
        // "Atenção" comes from the routine itself.
        EXPECT_EQ(script.titles().back(), QStringLiteral("Atenção"));
        EXPECT_EQ(script.messages().back(), QStringLiteral("Cuidado"));
    }
}

} // namespace
} // namespace qorvex::ui
