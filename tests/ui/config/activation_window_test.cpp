// The activation-window editor: cell states, clicks, the hour-properties dialog, and the way the
// general form keeps the edited grid until it saves.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "shared/ini.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/activation_hour_dialog.h"
#include "ui/config/activation_window.h"
#include "ui/config/config_generico.h"

namespace qorvex::test {
namespace {

using agent::t_JanelasAtivacao;

// Three configured hours, one for each look a cell can have. The third value of an hour is
// v_MinutoFinal and the fourth v_Intervalo; the cells not set here keep their initial value and
// serve as never-configured hours, such as [0][0].
t_JanelasAtivacao sample_grid() {
    t_JanelasAtivacao grid{};
    grid[1][3] = {true, 0, 59, 0};   // default parameters
    grid[2][4] = {true, 0, 30, 0};   // ends at minute 30
    grid[5][6] = {false, 0, 59, 15}; // inactive, own interval
    return grid;
}

TEST(ActivationWindow, CellsShowTheThreeStatesAndClicksToggleThem) {
    ui::TfrJanAtivacao editor(QStringLiteral("Entradas"), sample_grid());
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Horários para Ativação Entradas"));
    // The object name is "ck", then the two indices with an underscore between them, so cell(3,
    // 14) can also be found as "ck3_14".
    EXPECT_EQ(editor.findChild<QCheckBox*>(QStringLiteral("ck3_14")), editor.cell(3, 14));
    EXPECT_EQ(editor.cell(1, 3)->checkState(), Qt::Checked);
    // Active but ending at minute 30 instead of 59, so the box is grey rather than ticked.
    EXPECT_EQ(editor.cell(2, 4)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(editor.cell(0, 0)->checkState(), Qt::Unchecked);

    editor.cell(0, 0)->click(); // before the editor is shown: ignored
    // Looks at the grid, not at the box: the early click must not have reached the data.
    EXPECT_FALSE(editor.v_JanAtiv[0][0].v_Ativa);
    editor.show();

    // A never-configured hour becomes the whole hour.
    editor.cell(0, 0)->click();
    // Ticked, not grey, because the click set the last minute to 59 along with the active flag.
    EXPECT_EQ(editor.cell(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(editor.v_JanAtiv[0][0], (agent::t_JanHora{true, 0, 59, 0}));
    editor.cell(0, 0)->click();
    EXPECT_EQ(editor.cell(0, 0)->checkState(), Qt::Unchecked);

    // A grey hour is cleared, and comes back grey with its minutes.
    editor.cell(2, 4)->click();
    EXPECT_EQ(editor.cell(2, 4)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(editor.v_JanAtiv[2][4].v_Ativa);
    // Space takes the same path as a click. Switching the hour off kept its minute 30, which is
    // why it returns grey and not as a whole hour.
    QTest::keyClick(editor.cell(2, 4), Qt::Key_Space);
    EXPECT_EQ(editor.cell(2, 4)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(editor.v_JanAtiv[2][4].v_MinutoFinal, 30);
}

TEST(ActivationWindow, HourPropertiesDialogEditsTheHour) {
    ui::TfrJanAtivacao editor(QStringLiteral("Entradas"), sample_grid());
    editor.show();
    // Stays -1 if the first step never runs, so the check for 15 below also proves that the dialog
    // opened.
    int shown_interval = -1;
    // One step for each dialog, in the order they open. The script has to exist before the key
    // press, because the dialog is answered before keyClick returns.
    ModalScript script({
        [&](QWidget* dialog) {
            // Read before anything is changed, to show that the dialog starts from the hour's own
            // interval.
            shown_interval = dialog->findChild<QSpinBox*>(QStringLiteral("spIntervalo"))->value();
            dialog->findChild<QCheckBox*>(QStringLiteral("ckAtivar"))->setChecked(true);
            dialog->findChild<QSpinBox*>(QStringLiteral("spMinFinal"))->setValue(45);
            dialog->findChild<QPushButton*>(QStringLiteral("btOk"))->click();
        },
        [](QWidget* dialog) {
            dialog->findChild<QCheckBox*>(QStringLiteral("ckAtivar"))->setChecked(false);
            dialog->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
        },
    });
    editor.cell(5, 6)->setFocus();
    QTest::keyClick(editor.cell(5, 6), Qt::Key_P);
    EXPECT_EQ(shown_interval, 15);
    // From {false, 0, 59, 15}, the dialog changed the active flag and the last minute; the
    // interval of 15 was not touched and must survive.
    EXPECT_EQ(editor.v_JanAtiv[5][6], (agent::t_JanHora{true, 0, 45, 15}));
    EXPECT_EQ(editor.cell(5, 6)->checkState(), Qt::PartiallyChecked);
    // Opens the dialog without the key. The second step clears "ckAtivar" before cancelling, so a
    // dialog that wrote its changes at once would fail the next check.
    editor.p_Propriedades(5, 6); // cancelled: nothing changes
    EXPECT_TRUE(editor.v_JanAtiv[5][6].v_Ativa);
    EXPECT_EQ(script.titles().front(), QStringLiteral("Propriedades da Janela de Ativação"));
}

// The focused cell is shown by a red background, not by a thin line around it.
TEST(ActivationWindow, FocusedCellIsRed) {
    ui::TfrJanAtivacao editor(QStringLiteral("Entradas"), sample_grid());
    editor.show();
    editor.activateWindow();
    // A widget has keyboard focus only in the active window, so without this wait the colours
    // below would say nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // The part of the cell's pixels that are clearly red, from 0 to 1. The limits leave out greys
    // and pale mixtures at the edges of the drawing.
    const auto red_share = [](QWidget* cell) {
        const QImage image = cell->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            }
        }
        return static_cast<double>(red) / (image.width() * image.height());
    };
    editor.cell(3, 10)->setFocus();
    // Lets the focus change and what it triggers be handled before the cell is grabbed.
    QApplication::processEvents();
    // A thin outline would stay below this limit: one pixel around a cell of 20 by 20 is 76 of 400
    // pixels, or 0.19.
    EXPECT_GT(red_share(editor.cell(3, 10)), 0.3);
    EXPECT_EQ(red_share(editor.cell(3, 11)), 0.0);
    editor.cell(3, 11)->setFocus();
    QApplication::processEvents();
    // The cell that loses the focus has to lose its red as well, not just the new one gain it.
    EXPECT_EQ(red_share(editor.cell(3, 10)), 0.0);
    EXPECT_GT(red_share(editor.cell(3, 11)), 0.3);
}

// The interval of an hour is 1 to 59 minutes; an hour without one is offered 10.
TEST(ActivationWindow, HourIntervalIsOneToFiftyNineMinutes) {
    ui::TfrPropJanAtiv dialog(1, 8, agent::t_JanHora{true, 0, 59, 0});
    auto* interval = dialog.findChild<QSpinBox*>(QStringLiteral("spIntervalo"));
    EXPECT_EQ(interval->minimum(), 1);
    EXPECT_EQ(interval->maximum(), 59);
    // The hour came with interval 0, meaning none of its own; ticking this box is what brings up
    // the 10.
    dialog.findChild<QCheckBox*>(QStringLiteral("ckIntervaloDistinto"))->click();
    EXPECT_EQ(interval->value(), 10);
    // The spin box raises 0 to its minimum, so entry() can't return the 0 that stands for no
    // interval.
    interval->setValue(0);
    EXPECT_EQ(dialog.entry().v_Intervalo, 1);
}

TEST(ActivationWindow, GeneralFormKeepsEditedWindowsUntilItSaves) {
    TempDir dir;
    // File names are made by appending to this string, so it needs the final slash.
    const std::string data = dir.file("data") + "/";
    std::filesystem::create_directories(data);
    agent::t_CfgMonGenerico original;
    {
        agent::AgentConfig writer(data);
        writer.p_CarregaConfiguracaoGenerica();
        // Copied out of the writer, which ends with this block, to serve as the base of the
        // expected values.
        original = *writer.v_CfgMonGenerico();
        ASSERT_TRUE(writer.p_RegravaConfiguracaoGenerica(original));
    }
    // Changes one hour in the editor and accepts it. The accepted grid goes back to the general
    // form, not yet to the file.
    const auto edit_first_hour = [](QWidget* editor) {
        auto* window = static_cast<ui::TfrJanAtivacao*>(editor);
        window->cell(0, 0)->click();
        window->findChild<QPushButton*>(QStringLiteral("btOk"))->click();
    };
    const std::string before = read_text(data + "Qorvex.ini");
    {
        agent::AgentConfig config(data);
        ui::TfrConfigGenerico form(config);
        form.show();
        ModalScript script({edit_first_hour});
        form.findChild<QPushButton*>(QStringLiteral("btJanAtivardDownloadFTP"))->click();
        EXPECT_EQ(script.titles().front(),
                  QStringLiteral("Horários para Ativação Recepção de Arquivos via FTP"));
        // The editor was accepted but the form is cancelled, so the file must keep exactly the
        // same text.
        form.findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    }
    EXPECT_EQ(read_text(data + "Qorvex.ini"), before);
    {
        agent::AgentConfig config(data);
        ui::TfrConfigGenerico form(config);
        form.show();
        ModalScript script({edit_first_hour});
        form.findChild<QPushButton*>(QStringLiteral("btJanAtivardDownloadFTP"))->click();
        form.findChild<QPushButton*>(QStringLiteral("btAplicar"))->click();
    }
    // A new reader takes the values from the file, not from the memory of the form's
    // configuration.
    agent::AgentConfig reader(data);
    reader.p_CarregaConfiguracaoGenerica();
    agent::t_CfgMonGenerico expected = original;
    // Grid 6 belongs to the FTP download button. The flag is flipped, not set, so the test doesn't
    // depend on whether the hour starts active.
    expected.v_JanelasAtivacao[6][0][0].v_Ativa = !expected.v_JanelasAtivacao[6][0][0].v_Ativa;
    expected.v_JanelasAtivacao[6][0][0].v_MinutoFinal = 59;
    // Compares the grids of the other kinds too, so an edit stored under the wrong index fails.
    EXPECT_TRUE(reader.v_CfgMonGenerico()->v_JanelasAtivacao == expected.v_JanelasAtivacao);
}

} // namespace
} // namespace qorvex::test
