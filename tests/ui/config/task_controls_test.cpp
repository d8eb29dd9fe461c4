// The additional-processing box, its parameter picker and the after-operation box: what a new box
// shows, the enabling and visibility rules, and that a record goes through a box unchanged.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/find_child.h"
#include "support/modal_script.h"
#include "ui/config/after_op_box.h"
#include "ui/config/param_picker.h"
#include "ui/config/proc_adic_box.h"

namespace qorvex::test {
namespace {

// Checks the starting state, then that the label follows the radio buttons, and last that
// switching the box off only disables its parts. The saved record still carries the name and kind
// 1 although nothing is to be executed.
TEST(ProcAdicBox, NewBoxRunsAProgramAndUncheckingKeepsTheValues) {
    ui::TCfgProcAdic box("CfgProcAdicTeste", QStringLiteral("Antes de CADA arquivo"));
    box.show();
    EXPECT_EQ(child<QLabel>(box, "lbNome")->text(), QStringLiteral("Comando:"));
    EXPECT_TRUE(box.ckExec()->isChecked());
    EXPECT_TRUE(child<QRadioButton>(box, "rbPrograma")->isChecked());
    const char* const parts[] = {"rbPrograma", "rbClasse", "lbNome", "edNome", "btParam"};
    for (const char* part : parts) {
        EXPECT_TRUE(child<QWidget>(box, part)->isEnabled()) << part;
    }
    QTest::mouseClick(child<QRadioButton>(box, "rbClasse"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(box, "lbNome")->text(), QStringLiteral("Nome Classe:"));
    QTest::keyClicks(box.edNome(), QStringLiteral("Modulo.Classe"));
    // ckExec starts checked, so this one click turns it off.
    QTest::mouseClick(box.ckExec(), Qt::LeftButton);
    for (const char* part : parts) {
        EXPECT_FALSE(child<QWidget>(box, part)->isEnabled()) << part;
    }
    agent::t_CfgProcAdic saved;
    box.save(saved);
    EXPECT_EQ(saved, (agent::t_CfgProcAdic{false, "Modulo.Classe", 1}));
}

// The records include a switched-off one that has a name and a switched-on one that has none, so
// neither the flag nor the name may be derived from the other.
TEST(ProcAdicBox, RecordsGoThroughUnchanged) {
    const agent::t_CfgProcAdic records[] = {
        {true, "/opt/valida.sh [CaminhoArquivo] /R:Result.ini", 0},
        {false, "Valida.Arquivo", 1},
        {true, "", 1},
    };
    for (const auto& record : records) {
        // A new box for each record keeps the values of the previous one from hiding a field that
        // load leaves out.
        ui::TCfgProcAdic box("CfgProcAdicTeste", QStringLiteral("x"));
        box.load(record);
        EXPECT_EQ(box.edNome()->isEnabled(), record.v_Executar) << record.v_Nome;
        EXPECT_EQ(child<QLabel>(box, "lbNome")->text(), record.v_TipoExec == 1
                                                            ? QStringLiteral("Nome Classe:")
                                                            : QStringLiteral("Comando:"));
        agent::t_CfgProcAdic back;
        box.save(back);
        EXPECT_EQ(back, record) << record.v_Nome;
    }
}

// Five widgets give four neighbouring pairs. nextInFocusChain also returns widgets that take no
// focus, so nothing at all may sit between two of these.
TEST(ProcAdicBox, TabOrderStartsWithTheName) {
    ui::TCfgProcAdic box("CfgProcAdicTeste", QStringLiteral("x"));
    const QWidget* expected[] = {child<QWidget>(box, "edNome"), child<QWidget>(box, "ckExec"),
                                 child<QWidget>(box, "rbPrograma"), child<QWidget>(box, "rbClasse"),
                                 child<QWidget>(box, "btParam")};
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i) {
        EXPECT_EQ(expected[i]->nextInFocusChain(), expected[i + 1]) << i;
    }
}

TEST(ParamPicker, SelectedTokensAreAppendedInListOrder) {
    const QStringList lines = ui::TfrmCampos::lines();
    ASSERT_EQ(lines.size(), 25);
    EXPECT_TRUE(lines.contains(QStringLiteral("[NomeArquivo]   Nome do arquivo")));

    ui::TCfgProcAdic box("CfgProcAdicTeste", QStringLiteral("x"));
    box.edNome()->setText(QStringLiteral("prog"));
    // Runs while the picker is open. It returns nothing because the ASSERT macros leave the
    // enclosing function with a plain return, which here ends the lambda and not the test.
    const auto pick = [](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(QStringLiteral("lsCampos"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Parâmetros sobre o arquivo"));
        // Each line is a token followed by its description, so the text up to the first blank is
        // the token alone.
        EXPECT_EQ(list->item(0)->text().section(QLatin1Char(' '), 0, 0),
                  QStringLiteral("/R:Result.ini"));
        // Picked in the opposite order of the list.
        for (const char* token : {"[NomeArquivo]", "[DataAtual]"}) {
            // A prefix match is needed because the item text goes on after the token. Exactly one
            // hit is required, so a duplicated token fails as well.
            const auto found = list->findItems(QString::fromLatin1(token), Qt::MatchStartsWith);
            ASSERT_EQ(found.size(), 1) << token;
            found.front()->setSelected(true);
        }
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("btInserir")),
                          Qt::LeftButton);
    };
    {
        // The script has to exist before the click, since the picker is opened and answered within
        // it.
        ModalScript script({pick});
        QTest::mouseClick(child<QPushButton>(box, "btParam"), Qt::LeftButton);
        EXPECT_TRUE(script.finished());
    }
    // A blank goes before each token, and [DataAtual] comes first although it was selected last.
    EXPECT_EQ(box.edNome()->text(), QStringLiteral("prog [DataAtual] [NomeArquivo]"));
    {
        // Cancelling must leave the text as the first round made it.
        ModalScript script({click("btCancelar")});
        QTest::mouseClick(child<QPushButton>(box, "btParam"), Qt::LeftButton);
    }
    EXPECT_EQ(box.edNome()->text(), QStringLiteral("prog [DataAtual] [NomeArquivo]"));
}

// Index 1 is the action that needs a folder and indexes 3 to 7 need a text; 0 and 2 need neither.
// The folder parts are only disabled, while the text parts are hidden. The box must be shown
// first, because isVisible is false for any child of a hidden parent.
TEST(AfterOpBox, ActionsShowTheFolderOrTheText) {
    ui::TCfgMovAposOp box("CfgMovAposOpTeste", QStringLiteral("Após arquivo ser enviado"));
    box.show();
    ASSERT_EQ(box.cbAposOp()->count(), 8);
    for (int index = 0; index < 8; ++index) {
        box.cbAposOp()->setCurrentIndex(index);
        EXPECT_EQ(child<QWidget>(box, "edPastaDestAposOp")->isEnabled(), index == 1) << index;
        EXPECT_EQ(child<QWidget>(box, "lbPastaDestAposOp")->isEnabled(), index == 1) << index;
        EXPECT_EQ(child<QWidget>(box, "edAltTextAposOp")->isVisible(), index >= 3) << index;
        EXPECT_EQ(child<QWidget>(box, "lbAltTextAposOp")->isVisible(), index >= 3) << index;
    }
    EXPECT_EQ(box.cbAposOp()->itemText(5), QStringLiteral("Renomear arquivos (com prefixo):"));
}

// The days edit is optional and exists only after add_days_edit. With it, 30 days come back as 30;
// without it, the 12 that were loaded are saved as 0.
TEST(AfterOpBox, RecordsGoThroughWithOrWithoutDays) {
    const agent::t_CfgMovAposOp moved{agent::auMove, "", "/srv/enviados", 30};
    ui::TCfgMovAposOp with_days("a", QStringLiteral("a"));
    QLineEdit* days = with_days.add_days_edit("edDiasManter");
    with_days.load(moved);
    EXPECT_EQ(days->text(), QStringLiteral("30"));
    agent::t_CfgMovAposOp back;
    with_days.save(back);
    EXPECT_EQ(back, moved);

    ui::TCfgMovAposOp without("b", QStringLiteral("b"));
    without.load({agent::auInserePrefixo, "OK_", "", 12});
    // back still holds the moved record, so save has to overwrite the folder and the days as well,
    // or "/srv/enviados" and 30 would remain.
    without.save(back);
    EXPECT_EQ(back, (agent::t_CfgMovAposOp{agent::auInserePrefixo, "OK_", "", 0}));
}

TEST(AfterOpBox, DaysEditTakesDigitsAndShowsZeroWhenLeftBelowOne) {
    ui::TCfgMovAposOp box("a", QStringLiteral("a"));
    QLineEdit* days = box.add_days_edit("edDiasManter");
    EXPECT_EQ(days->text(), QStringLiteral("9999"));
    EXPECT_EQ(days->toolTip(), QStringLiteral("Baseado na data do arquivo"));
    // Cleared first, or the typed digits would join the initial 9999.
    days->clear();
    // The letter and the minus sign are refused, which leaves 12.
    QTest::keyClicks(days, QStringLiteral("1a2-"));
    EXPECT_EQ(days->text(), QStringLiteral("12"));
    for (const QString& typed : {QString(), QStringLiteral("0"), QStringLiteral("000")}) {
        days->setText(typed);
        // setText does not emit editingFinished, so the signal that triggers the correction is
        // sent by hand.
        emit days->editingFinished();
        EXPECT_EQ(days->text(), QStringLiteral("0")) << typed.toStdString();
    }
    agent::t_CfgMovAposOp saved;
    box.save(saved);
    EXPECT_EQ(saved.v_DiasManterArquivos, 0);
}

} // namespace
} // namespace qorvex::test
