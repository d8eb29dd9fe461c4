// The periodicity frame: which controls each periodicity and schedule type shows, how the interval
// is read back, and that what is set through the frame is what the agent reads from the task file.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimeEdit>
#include <filesystem>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "support/find_child.h"
#include "support/temp_dir.h"
#include "ui/config/periodicity_frame.h"

namespace qorvex::test {
namespace {

// Nothing is loaded or shown here, so these are the states the constructor leaves. isHidden()
// tells whether a control was itself hidden, not whether it is on the screen, so the check works
// on a frame that is not shown.
TEST(PeriodicityFrame, StartsAtMinimumIntervalAndWeeklySchedule) {
    ui::TfrPerExecucao frame;
    EXPECT_EQ(child<QComboBox>(frame, "cbPerExec")->currentText(),
              QStringLiteral("Intervalo mínimo entre execuções"));
    EXPECT_EQ(child<QComboBox>(frame, "cbPerTpAgenda")->currentText(), QStringLiteral("Semanal"));
    EXPECT_FALSE(child<QWidget>(frame, "pnPerIntervalo")->isHidden());
    EXPECT_TRUE(child<QWidget>(frame, "pnPerAgenda")->isHidden());
}

TEST(PeriodicityFrame, TypesDecidePanelsAndDateFormat) {
    // per and agenda are indexes into the two combo boxes. Type 0 shows neither panel, type 1 only
    // the interval and type 2 only the schedule. date_shown is about the date edit's own flag, so
    // the first two rows expect true although the schedule panel is hidden. Schedule type 1 hides
    // the date, so its row gives no format to compare.
    const struct {
        int per;
        int agenda;
        bool interval_shown;
        bool schedule_shown;
        bool date_shown;
        const char* format;
    } cases[] = {
        {0, 2, false, false, true, "dddd"},      {1, 2, true, false, true, "dddd"},
        {2, 0, false, true, true, "dd/MM/yyyy"}, {2, 1, false, true, false, nullptr},
        {2, 2, false, true, true, "dddd"},       {2, 3, false, true, true, "dd"},
        {2, 4, false, true, true, "dd/MMM"},
    };
    for (const auto& c : cases) {
        ui::TfrPerExecucao frame;
        frame.show();
        // Chosen through the widgets, in the order an operator would.
        auto* per = child<QComboBox>(frame, "cbPerExec");
        // A combo box signals only a real change of index, so another entry is chosen first. For
        // type 0 the detour goes through 2, for the others through 0, and the selection under test
        // then has to switch the panels.
        per->setCurrentIndex(c.per == 0 ? 2 : 0);
        per->setCurrentIndex(c.per);
        child<QComboBox>(frame, "cbPerTpAgenda")->setCurrentIndex(c.agenda);
        // auto makes a copy of the message, so the same text can be streamed into all the
        // expectations below and a failure names its row.
        const auto where = ::testing::Message() << "per " << c.per << " agenda " << c.agenda;
        EXPECT_EQ(!child<QWidget>(frame, "pnPerIntervalo")->isHidden(), c.interval_shown) << where;
        EXPECT_EQ(!child<QWidget>(frame, "pnPerAgenda")->isHidden(), c.schedule_shown) << where;
        auto* date = child<QDateEdit>(frame, "dtpPerDataAgenda");
        EXPECT_EQ(!date->isHidden(), c.date_shown) << where;
        if (c.format != nullptr) {
            EXPECT_EQ(date->displayFormat(), QString::fromLatin1(c.format)) << where;
        }
        // The two time pickers belong to every schedule type.
        EXPECT_FALSE(child<QTimeEdit>(frame, "dtpPerHoraAgenda")->isHidden()) << where;
        EXPECT_FALSE(child<QTimeEdit>(frame, "dtpPerHoraAgendaFim")->isHidden()) << where;
    }
}

// The day shown must survive a stored month that is shorter than 31 days. The record holds 28
// February 2023 and the frame shows 28 January, a month in which days up to 31 can be chosen.
// Picking the 31st and reading the frame back must give day 31, which a date still held in
// February could not do.
TEST(PeriodicityFrame, MonthlyScheduleKeepsItsDayAndOffersEveryDay) {
    agent::t_Periodicidade stored;
    stored.v_TipoPer = 2;
    stored.v_TipoAgenda = 3;
    stored.v_DataAgenda = *try_encode_date(2023, 2, 28);
    ui::TfrPerExecucao frame;
    frame.p_CfgParaTela(stored);
    auto* date = child<QDateEdit>(frame, "dtpPerDataAgenda");
    EXPECT_EQ(date->date().day(), 28);
    EXPECT_EQ(date->date().month(), 1);
    date->setDate(QDate(date->date().year(), 1, 31));
    agent::t_Periodicidade read;
    frame.p_TelaParaCfg(read);
    // Just the day is compared, since the month was changed by the frame for display.
    EXPECT_EQ(decode_date_time(read.v_DataAgenda).day, 31);
}

TEST(PeriodicityFrame, IntervalReadsEitherSeparatorAndOneWhenNotANumber) {
    const struct {
        const char* locale;
        const char* typed;
        double minutes;
    } cases[] = {
        {"C", "15", 15},       {"C", "1.5", 1.5},     {"C", "1,5", 1.5},
        {"C", "", 1},          {"C", ",", 1},         {"C", "1.2.3", 1},
        {"pt_BR", "1,5", 1.5}, {"pt_BR", "2.5", 2.5}, {"pt_BR", "", 1},
    };
    // A default-constructed QLocale takes the current default, so it must be made before the loop
    // changes that setting. The default is shared by the whole process. The checks in the loop are
    // EXPECTs, which do not leave the function, so a failed one does not skip the line that puts
    // it back.
    const QLocale previous;
    for (const auto& c : cases) {
        // The locale is set before the frame is built, so whatever its widgets take from the
        // default at construction is the locale under test.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        ui::TfrPerExecucao frame;
        auto* edit = child<QLineEdit>(frame, "edPerIntervalo");
        // Typing adds to the text already in the edit, so the starting value has to go first. Key
        // clicks are used because setText would bypass a validator on the edit.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        agent::t_Periodicidade read;
        frame.p_TelaParaCfg(read);
        EXPECT_DOUBLE_EQ(read.v_Intervalo, c.minutes) << c.locale << " \"" << c.typed << "\"";
    }
    QLocale::setDefault(previous);
    // Letters never reach the edit.
    ui::TfrPerExecucao frame;
    auto* edit = child<QLineEdit>(frame, "edPerIntervalo");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1x0m"));
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
}

// The enabled state has to follow the boxes on both paths: when a record is loaded, with the start
// time checked and the end time not, and when the box is clicked afterwards.
TEST(PeriodicityFrame, TimePickerFollowsItsCheckBox) {
    ui::TfrPerExecucao frame;
    agent::t_Periodicidade stored;
    stored.v_TipoPer = 2;
    stored.v_HoraChecked = true;
    stored.v_HoraFimChecked = false;
    frame.p_CfgParaTela(stored);
    EXPECT_TRUE(child<QTimeEdit>(frame, "dtpPerHoraAgenda")->isEnabled());
    EXPECT_FALSE(child<QTimeEdit>(frame, "dtpPerHoraAgendaFim")->isEnabled());
    child<QCheckBox>(frame, "ckPerHoraAgendaFim")->click();
    EXPECT_TRUE(child<QTimeEdit>(frame, "dtpPerHoraAgendaFim")->isEnabled());
}

// Each operation of a task gets a different periodicity, set through the frame's controls; the
// agent's own load of the task file must give back what the frame held, and a frame filled from
// that load must show it again.
TEST(PeriodicityFrame, WhatTheFrameSetsIsWhatTheAgentReadsFromTheTaskFile) {
    // One row for one operation of the task. Intervals, dates and times all differ between the
    // rows, so a value saved under another operation's key, or a start time swapped with an end
    // time, fails the comparison.
    struct Choice {
        int per;
        const char* interval;
        int agenda;
        QDate date;
        QTime from;
        bool from_checked;
        QTime to;
        bool to_checked;
    };
    const Choice choices[] = {
        {0, "5", 2, QDate(2024, 3, 4), QTime(0, 0), false, QTime(23, 59), true},
        {1, "2,5", 2, QDate(2024, 3, 5), QTime(8, 0), true, QTime(18, 0), true},
        {2, "1", 0, QDate(2025, 12, 31), QTime(6, 45), true, QTime(7, 15), false},
        {2, "30", 1, QDate(2024, 2, 29), QTime(22, 5), false, QTime(23, 0), true},
        {2, "90", 4, QDate(2024, 7, 9), QTime(12, 30), true, QTime(13, 30), true},
    };
    // Pointers to members let one loop reach five separately named records: fields[i] is the place
    // in the task where choices[i] goes, so the two arrays must keep the same length and order.
    agent::t_Periodicidade agent::t_CfgTarefaEspecifica::*const fields[] = {
        &agent::t_CfgTarefaEspecifica::v_PerEnvQrv, &agent::t_CfgTarefaEspecifica::v_PerRecQrv,
        &agent::t_CfgTarefaEspecifica::v_PerCmd, &agent::t_CfgTarefaEspecifica::v_PerUpFtp,
        &agent::t_CfgTarefaEspecifica::v_PerDnFtp};

    TempDir dir;
    const std::string data = dir.file("data") + "/";
    std::filesystem::create_directories(data);
    agent::t_CfgTarefaEspecifica task;
    agent::t_Periodicidade set[5];
    for (int i = 0; i < 5; ++i) {
        const Choice& c = choices[i];
        ui::TfrPerExecucao frame;
        frame.show();
        child<QComboBox>(frame, "cbPerExec")->setCurrentIndex(c.per);
        auto* edit = child<QLineEdit>(frame, "edPerIntervalo");
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.interval));
        child<QComboBox>(frame, "cbPerTpAgenda")->setCurrentIndex(c.agenda);
        child<QDateEdit>(frame, "dtpPerDataAgenda")->setDate(c.date);
        child<QCheckBox>(frame, "ckPerHoraAgenda")->setChecked(c.from_checked);
        // The time is set even when its box is unchecked, as with 22:05 in the fourth row. A
        // disabled picker still accepts setTime, and the time is expected to be kept along with
        // the cleared flag.
        child<QTimeEdit>(frame, "dtpPerHoraAgenda")->setTime(c.from);
        child<QCheckBox>(frame, "ckPerHoraAgendaFim")->setChecked(c.to_checked);
        child<QTimeEdit>(frame, "dtpPerHoraAgendaFim")->setTime(c.to);
        frame.p_TelaParaCfg(task.*fields[i]);
        // A copy taken before the save is the baseline for the loaded values, so the comparison
        // does not depend on what happens to the task afterwards.
        set[i] = task.*fields[i];
        // These checks tie the frame's output to the table. Without them, a choice the frame lost
        // would be lost on both sides of the later comparison and pass unnoticed.
        EXPECT_EQ(set[i].v_TipoPer, c.per) << i;
        EXPECT_EQ(set[i].v_TipoAgenda, c.agenda) << i;
        EXPECT_EQ(set[i].v_HoraChecked, c.from_checked) << i;
    }
    // Values the frame has to convert: "2,5" typed with a comma becomes 2.5, 29 February is kept
    // although schedule type 1 hides the date, and 06:45 keeps its minutes.
    EXPECT_DOUBLE_EQ(set[1].v_Intervalo, 2.5);
    EXPECT_EQ(decode_date_time(set[3].v_DataAgenda).day, 29);
    EXPECT_EQ(decode_date_time(set[2].v_HoraAgenda).minute, 45);

    {
        // The writer lives only in this block. It is gone before the reader is built, so the
        // reader has to get its values from the file and not from the writer's memory.
        agent::AgentConfig writer(data);
        writer.p_CarregaConfiguracaoGenerica();
        ASSERT_TRUE(writer.p_RegravaConfiguracaoEspecifica("PERIODOS", task));
    }
    agent::AgentConfig reader(data);
    reader.p_CarregaConfiguracaoGenerica();
    agent::t_CfgTarefaEspecifica loaded;
    reader.p_CarregaConfiguracaoEspecifica("PERIODOS", loaded);
    for (int i = 0; i < 5; ++i) {
        const agent::t_Periodicidade& got = loaded.*fields[i];
        EXPECT_EQ(got.v_TipoPer, set[i].v_TipoPer) << i;
        EXPECT_DOUBLE_EQ(got.v_Intervalo, set[i].v_Intervalo) << i;
        EXPECT_EQ(got.v_TipoAgenda, set[i].v_TipoAgenda) << i;
        // Dates and times are floating-point values that pass through the file, so they are
        // compared within a tolerance, while types and flags must match exactly.
        EXPECT_NEAR(got.v_DataAgenda, set[i].v_DataAgenda, 1e-9) << i;
        EXPECT_NEAR(got.v_HoraAgenda, set[i].v_HoraAgenda, 1e-9) << i;
        EXPECT_EQ(got.v_HoraChecked, set[i].v_HoraChecked) << i;
        EXPECT_NEAR(got.v_HoraAgendaFim, set[i].v_HoraAgendaFim, 1e-9) << i;
        EXPECT_EQ(got.v_HoraFimChecked, set[i].v_HoraFimChecked) << i;

        ui::TfrPerExecucao shown;
        shown.p_CfgParaTela(got);
        agent::t_Periodicidade again;
        shown.p_TelaParaCfg(again);
        // The whole record is compared, which also covers what the single checks above leave out.
        // It starts from defaults, so a field the frame does not write back shows up wherever the
        // loaded value is not the default.
        EXPECT_EQ(again, got) << i;
    }
}

} // namespace
} // namespace qorvex::test
