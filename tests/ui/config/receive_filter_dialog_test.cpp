// The receive and purge filter dialogs: what the operator sets is what the task record, the task
// file and the agent's listing get, and each rule of the dialogs.
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <filesystem>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "agent/sessions/download_filters.h"
#include "support/find_child.h"
#include "support/fixed_clock.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/date_text.h"
#include "ui/config/purge_filter_dialog.h"
#include "ui/config/receive_filter_dialog.h"

namespace qorvex::test {
namespace {

using agent::t_CfgTarefaEspecifica;

// Dereferences the optional from try_encode_time without testing it, so h, m and s must form a
// valid time of day. The callers pass the parts of the QTime values in kFilters, which are valid.
TDateTime hms(int h, int m, int s) {
    return *try_encode_time(h, m, s, 0);
}

// One filter as the operator sets it, control by control.
struct Filter {
    // The file mask. Empty is a legal entry here: it is stored as empty by the dialog but comes
    // back from the task file as "*.*", which the round trip test turns back to empty before it
    // compares.
    const char* ref;
    int tipo;
    // Kept as typed text and compared through std::atoi, so an empty string stands for 0 and "123"
    // for 123. A value here has to fit an int.
    const char* num;
    int status;
    int status_dest;
    const char* origem;
    const char* destino;
    int flag;
    // Written day first with two-digit day and month and a four-digit year, because expect_fields
    // compares the stored string character by character.
    const char* data;
    // When set, showing the record again replaces the date by today less dias, so a row with hoje
    // set cannot be expected to come back equal after a second trip through the dialog.
    bool hoje;
    int dias;
    QTime hora;
    bool hab_hora;
    const char* data_final;
    QTime hora_final;
    bool expurgo;
    // Also the suffix of the radio button's name: 2 selects "rgOrdenar2". A value without such a
    // button would find no control.
    int ordenar;
    // Decides the mode as well as the number: non-empty text selects rgIsn, empty text selects
    // rgFiltros. 2147483647 in the third row is the highest key the dialog accepts; 2147483648 is
    // refused in a later test.
    const char* isn;
    int flag_exc;
    // Must be a valid QDate, since expect_fields encodes it and dereferences the result without a
    // test.
    QDate data_exc;
    QTime hora_exc;
    bool hab_hora_exc;
    int tipo_exc;
    const char* origem_exc;
};

// Three contrasting records: an interval with both times and no purge search, a count back from
// today with the purge search on, and a key search with any date and an empty mask. The order
// counts, because the round trip test names the tasks FILTRO1 to FILTRO3 by position and later
// asks for the interval of FILTRO1; the cancel test uses the first row too.
const Filter kFilters[] = {
    {"*.TXT",
     2,
     "123",
     1,
     2,
     "ANA",
     "TODOS",
     7,
     "01/12/2026",
     false,
     0,
     QTime(8, 30, 15),
     true,
     "10/12/2026",
     QTime(18, 45, 5),
     false,
     1,
     "",
     6,
     QDate(2026, 1, 1),
     QTime(0, 0),
     false,
     0,
     ""},
    {"REL*.*",
     1,
     "",
     0,
     0,
     "(QUALQUER)",
     "(QUALQUER)",
     3,
     "05/11/2026",
     true,
     7,
     QTime(0, 0),
     false,
     "",
     QTime(0, 0),
     true,
     2,
     "",
     2,
     QDate(2026, 3, 4),
     QTime(13, 15, 0),
     true,
     2,
     "(QUALQUER)"},
    {"",
     0,
     "",
     2,
     0,
     "",
     "BETA",
     6,
     "14/12/2026",
     false,
     0,
     QTime(0, 0),
     false,
     "",
     QTime(0, 0),
     false,
     0,
     "2147483647",
     0,
     QDate(2025, 12, 31),
     QTime(23, 59, 59),
     false,
     1,
     "CARLOS"},
};

// Fills the dialog through setters rather than clicks. QAbstractButton::setChecked emits toggled
// but not clicked, so a rule tied to a click does not run: the third row selects rgIsn and still
// expects its own destination BETA, whereas a click on rgIsn puts back the destination that was
// loaded.
void set(QWidget& w, const Filter& f) {
    child<QLineEdit>(w, "edRefArquivo")->setText(QString::fromLatin1(f.ref));
    child<QComboBox>(w, "cbTipoArqCons")->setCurrentIndex(f.tipo);
    child<QLineEdit>(w, "edNumControl")->setText(QString::fromLatin1(f.num));
    child<QComboBox>(w, "cbStatus")->setCurrentIndex(f.status);
    child<QComboBox>(w, "cbStatusDestinatario")->setCurrentIndex(f.status_dest);
    child<QLineEdit>(w, "edOrigem")->setText(QString::fromLatin1(f.origem));
    child<QLineEdit>(w, "edDestino")->setText(QString::fromLatin1(f.destino));
    child<QComboBox>(w, "cbFlagData")->setCurrentIndex(f.flag);
    // The box and the spin come before the date on purpose. With the box ticked, a change to
    // either writes today less the days into dtpDataRef, so in the second row "05/11/2026" would
    // be overwritten if it were set first.
    child<QCheckBox>(w, "ckDataHoje")->setChecked(f.hoje);
    child<QSpinBox>(w, "edDiasDifData")->setValue(f.dias);
    child<QLineEdit>(w, "dtpDataRef")->setText(QString::fromLatin1(f.data));
    child<QTimeEdit>(w, "dtpHoraEntrada")->setTime(f.hora);
    child<QCheckBox>(w, "ckHoraEntrada")->setChecked(f.hab_hora);
    child<QLineEdit>(w, "dtpDataRefFinal")->setText(QString::fromLatin1(f.data_final));
    child<QTimeEdit>(w, "dtpHoraEntradaFinal")->setTime(f.hora_final);
    child<QCheckBox>(w, "ckPesquisaExpurgo")->setChecked(f.expurgo);
    // The name is built in a temporary std::string, which lives until the end of the full
    // expression, so the pointer from c_str() is still valid while child searches.
    child<QRadioButton>(w, ("rgOrdenar" + std::to_string(f.ordenar)).c_str())->setChecked(true);
    // The mode is chosen before edIsn is filled, since going over to the criteria by a click
    // empties that edit.
    child<QRadioButton>(w, *f.isn != 0 ? "rgIsn" : "rgFiltros")->setChecked(true);
    child<QLineEdit>(w, "edIsn")->setText(QString::fromLatin1(f.isn));
    child<QComboBox>(w, "cbFlagDataExclusao")->setCurrentIndex(f.flag_exc);
    child<QDateEdit>(w, "dtpDataExclusao")->setDate(f.data_exc);
    child<QTimeEdit>(w, "dtpHoraExclusao")->setTime(f.hora_exc);
    child<QCheckBox>(w, "ckHoraExclusao")->setChecked(f.hab_hora_exc);
    child<QComboBox>(w, "cbTipoExclusao")->setCurrentIndex(f.tipo_exc);
    child<QLineEdit>(w, "edOrigemExclusao")->setText(QString::fromLatin1(f.origem_exc));
}

// Which field each control fills, written out apart from the dialog's own copying.
void expect_fields(const t_CfgTarefaEspecifica& t, const Filter& f, const char* where) {
    // This helper runs twice for a row, once on the record from the dialog and once on the record
    // read back; the trace tells the two apart in a failure message.
    SCOPED_TRACE(where);
    EXPECT_EQ(t.v_FiltroRefArq, f.ref);
    EXPECT_EQ(t.v_FiltroTipoArqCons, f.tipo);
    // std::atoi gives 0 for the empty text of the second and third rows, which is also what the
    // dialog stores for an empty number edit.
    EXPECT_EQ(t.v_FiltroNumControle, std::atoi(f.num));
    EXPECT_EQ(t.v_FiltroStatusLogon, f.status);
    EXPECT_EQ(t.v_FiltroStatusDest, f.status_dest);
    EXPECT_EQ(t.v_FiltroOrigem, f.origem);
    EXPECT_EQ(t.v_FiltroDestino, f.destino);
    EXPECT_EQ(t.v_FiltroFlagData, f.flag);
    EXPECT_EQ(t.v_filtroDataRef, f.data);
    EXPECT_EQ(t.v_FiltroDataHoje, f.hoje);
    EXPECT_EQ(t.v_FiltroDiasDifData, f.dias);
    // Times are floating-point values that may have passed through text in the task file, so they
    // are compared within a tolerance instead of for equality.
    EXPECT_NEAR(t.v_FiltroHorarioEntrada, hms(f.hora.hour(), f.hora.minute(), f.hora.second()),
                1e-9);
    EXPECT_EQ(t.v_FiltroHabHorarioEntrada, f.hab_hora);
    EXPECT_EQ(t.v_FiltroDataRefFinal, f.data_final);
    EXPECT_NEAR(t.v_FiltroHorarioEntradaFinal,
                hms(f.hora_final.hour(), f.hora_final.minute(), f.hora_final.second()), 1e-9);
    EXPECT_EQ(t.v_FiltroPesquisaExpurgo, f.expurgo);
    EXPECT_EQ(t.v_FiltroOrdenar, f.ordenar);
    EXPECT_EQ(t.v_FiltroIsn, std::atoi(f.isn));
    EXPECT_EQ(t.v_FiltroFlagDataExclusao, f.flag_exc);
    EXPECT_NEAR(t.v_FiltroDataExclusao,
                *try_encode_date(f.data_exc.year(), f.data_exc.month(), f.data_exc.day()), 1e-9);
    EXPECT_NEAR(t.v_FiltroHoraExclusao,
                hms(f.hora_exc.hour(), f.hora_exc.minute(), f.hora_exc.second()), 1e-9);
    EXPECT_EQ(t.v_FiltroHabConsHorExclusao, f.hab_hora_exc);
    EXPECT_EQ(t.v_FiltroTipoExclusao, f.tipo_exc);
    EXPECT_EQ(t.v_FiltroOrigemExclusao, f.origem_exc);
}

// Returns a step that runs later, inside the modal dialog. It captures f by reference, so the
// filter has to outlive the script; the elements of kFilters do, being at namespace scope.
ModalStep set_and_click(const Filter& f, const char* button) {
    return [&f, button](QWidget* modal) {
        set(*modal, f);
        child<QPushButton>(*modal, button)->click();
    };
}

// Delivers the event straight to the edit, so it works whether or not the edit really had the
// focus. The default reason is OtherFocusReason, not a window switch or popup, which QLineEdit
// does not treat as the end of editing. sendEvent is synchronous and takes no ownership, so an
// event on the stack is enough.
void leave(QWidget* edit) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(edit, &out);
}

// Set through the dialog, saved by the agent's configuration engine, loaded back and shown again:
// every field arrives where the agent's listing reads it.
TEST(ReceiveFilterDialog, WhatTheOperatorSetsReachesTheTaskFileAndTheListing) {
    TempDir dir;
    const std::string data = dir.file("data") + "/";
    std::filesystem::create_directories(data);
    int n = 0;
    for (const Filter& f : kFilters) {
        // Incremented before use, so the keys are FILTRO1, FILTRO2 and FILTRO3, and the last part
        // of the test can find the first row by name.
        const std::string key = "FILTRO" + std::to_string(++n);
        t_CfgTarefaEspecifica task;
        task.v_TarefaChave = key;
        {
            // The inner block ends this script before the next one is created further down for the
            // second showing of the dialog.
            ModalScript script({set_and_click(f, "btOk")});
            ASSERT_TRUE(ui::f_EditaFiltroRx(nullptr, task));
            EXPECT_TRUE(script.finished());
            // An assertion rather than an expectation, because front() on an empty list would be
            // undefined.
            ASSERT_EQ(script.titles().size(), 1);
            EXPECT_EQ(
                script.titles().front(),
                QString::fromStdString("Consulta de arquivos para recepção, para a Tarefa " + key));
        }
        expect_fields(task, f, "from the dialog");
        {
            // Writer and reader are separate engine objects, so the record compared below comes
            // from the file and not from anything the writer still holds in memory. Both load the
            // general configuration before they touch a task.
            agent::AgentConfig writer(data);
            writer.p_CarregaConfiguracaoGenerica();
            ASSERT_TRUE(writer.p_RegravaConfiguracaoEspecifica(key, task));
        }
        agent::AgentConfig reader(data);
        reader.p_CarregaConfiguracaoGenerica();
        t_CfgTarefaEspecifica loaded;
        reader.p_CarregaConfiguracaoEspecifica(key, loaded);
        if (*f.ref == 0) {
            // An empty value reads as the key's default, which names every file just the same.
            EXPECT_EQ(loaded.v_FiltroRefArq, "*.*");
            // Brings the default back to what the operator entered, so the same expect_fields
            // serves both sides of the trip.
            loaded.v_FiltroRefArq.clear();
        }
        expect_fields(loaded, f, "from the task file");

        // Shown again and confirmed untouched, nothing moves.
        t_CfgTarefaEspecifica again = loaded;
        {
            // No control is touched here, so any difference found afterwards comes from the
            // dialog's own loading and storing.
            ModalScript script({click("btOk")});
            ASSERT_TRUE(ui::f_EditaFiltroRx(nullptr, again));
        }
        // The second row is left out: its stored "05/11/2026" is replaced on opening by the
        // current day less 7, so equality would depend on the day the test runs.
        if (!f.hoje) {
            EXPECT_EQ(again, loaded) << key;
        }
    }

    // The interval of the first filter is the one the listing asks for.
    agent::AgentConfig reader(data);
    reader.p_CarregaConfiguracaoGenerica();
    t_CfgTarefaEspecifica loaded;
    reader.p_CarregaConfiguracaoEspecifica("FILTRO1", loaded);
    // The first row has hoje off, so the expected bounds are fixed dates although the current time
    // is passed in.
    const agent::t_FiltrosConsulta q = agent::f_PreparaFiltros(loaded, "FILTRO1", now());
    // Date and time edits end up in one value. The text is day first, so "01/12/2026" with
    // 08:30:15 must give 1 December and not 12 January.
    EXPECT_NEAR(q.v_DataEntradaI, *try_encode_date_time({2026, 12, 1, 8, 30, 15, 0}), 1e-8);
    EXPECT_NEAR(q.v_DataEntradaFinalI, *try_encode_date_time({2026, 12, 10, 18, 45, 5, 0}), 1e-8);
    EXPECT_NE(agent::f_LinhaFiltro(q).find("Data Entre 01/12/2026 e 10/12/2026"), std::string::npos)
        << agent::f_LinhaFiltro(q);
}

TEST(ReceiveFilterDialog, CancelLeavesTheTaskAsItWas) {
    t_CfgTarefaEspecifica task;
    task.v_TarefaChave = "INTACTA";
    task.v_FiltroDestino = "BETA";
    task.v_FiltroIsn = 0;
    // The whole record is copied before the dialog opens, so the comparison at the end covers
    // fields this test does not name.
    const t_CfgTarefaEspecifica before = task;
    // The step changes the controls from the first filter and then cancels. A dialog that wrote
    // into the caller's record while editing would fail here, as would one that returned true.
    ModalScript script({set_and_click(kFilters[0], "btCancel")});
    EXPECT_FALSE(ui::f_EditaFiltroRx(nullptr, task));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(task, before);
}

// A stored key of 0 opens the dialog on the criteria and any other value shown here, such as 42,
// opens it on the key. Each mode disables the other's group box, and reading the screen back must
// not alter what was stored.
TEST(ReceiveFilterDialog, OpeningChoosesCriteriaOrKeyFromTheStoredKey) {
    t_CfgTarefaEspecifica task;
    task.v_FiltroDestino = "BETA";
    task.v_FiltroRefArq = "*.DAT";
    {
        ui::TfrFiltroRx dialog(QStringLiteral("T"));
        dialog.p_CfgParaTela(task);
        dialog.show();
        EXPECT_TRUE(child<QRadioButton>(dialog, "rgFiltros")->isChecked());
        // Zero is shown as empty text in both number edits, so "no key" does not look like a key
        // to search for.
        EXPECT_TRUE(child<QLineEdit>(dialog, "edIsn")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(dialog, "edNumControl")->text().isEmpty());
        EXPECT_FALSE(child<QGroupBox>(dialog, "gbIsn")->isEnabled());
        t_CfgTarefaEspecifica back = task;
        // Both fields get -5 first, so a p_TelaParaCfg that skipped an empty edit would leave -5
        // behind instead of the expected 0.
        back.v_FiltroIsn = back.v_FiltroNumControle = -5;
        dialog.p_TelaParaCfg(back);
        EXPECT_EQ(back.v_FiltroIsn, 0);
        EXPECT_EQ(back.v_FiltroNumControle, 0);
    }
    task.v_FiltroIsn = 42;
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.p_CfgParaTela(task);
    dialog.show();
    EXPECT_TRUE(child<QRadioButton>(dialog, "rgIsn")->isChecked());
    EXPECT_TRUE(child<QGroupBox>(dialog, "gbIsn")->isEnabled());
    EXPECT_FALSE(child<QGroupBox>(dialog, "gbFiltros")->isEnabled());
    // The destination seen at loading is remembered in v_DestAnt; the next test shows it being put
    // back when the key is chosen.
    EXPECT_EQ(dialog.v_DestAnt, QStringLiteral("BETA"));
    t_CfgTarefaEspecifica back = task;
    dialog.p_TelaParaCfg(back);
    EXPECT_EQ(back, task) << "opening on a key changes none of the stored criteria";
}

TEST(ReceiveFilterDialog, ChoosingTheKeyResetsTheCriteriaAndChoosingCriteriaClearsTheKey) {
    t_CfgTarefaEspecifica task;
    task.v_FiltroDestino = "BETA";
    task.v_FiltroOrigem = "ANA";
    task.v_FiltroRefArq = "*.DAT";
    task.v_FiltroFlagData = 3;
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.p_CfgParaTela(task);
    dialog.show();
    // An edit made after loading. It must be lost on the next click, which shows that the reset
    // goes back to the loaded "BETA" and neither keeps the current text nor falls back to a
    // default.
    child<QLineEdit>(dialog, "edDestino")->setText(QStringLiteral("OUTRO"));
    // click() is needed rather than setChecked, because it emits clicked as a user's choice would.
    child<QRadioButton>(dialog, "rgIsn")->click();
    EXPECT_EQ(child<QLineEdit>(dialog, "edDestino")->text(), QStringLiteral("BETA"));
    // "*" means any date, which is why the date edit is expected to be disabled on the next line.
    EXPECT_EQ(child<QComboBox>(dialog, "cbFlagData")->currentText(), QStringLiteral("*"));
    EXPECT_FALSE(child<QLineEdit>(dialog, "dtpDataRef")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(dialog, "edRefArquivo")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(dialog, "edOrigem")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(dialog, "cbStatus")->currentIndex(), 2);
    EXPECT_EQ(child<QComboBox>(dialog, "cbStatusDestinatario")->currentIndex(), 0);
    EXPECT_FALSE(child<QGroupBox>(dialog, "gbFiltros")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(dialog, "gbIsn")->isEnabled());

    auto* isn = child<QLineEdit>(dialog, "edIsn");
    isn->setFocus();
    // Dropping the letter, the dash and the blank leaves twelve digits, 789123456789; the limit of
    // eleven cuts the last 9. Eleven digits can still exceed an int, so the range is tested
    // separately on "OK".
    QTest::keyClicks(isn, QStringLiteral("7a8-9 123456789"));
    EXPECT_EQ(isn->text(), QStringLiteral("78912345678")) << "digits only, at most 11";
    child<QRadioButton>(dialog, "rgFiltros")->click();
    EXPECT_TRUE(isn->text().isEmpty());
    EXPECT_FALSE(child<QGroupBox>(dialog, "gbIsn")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>(dialog, "gbFiltros")->isEnabled());
}

TEST(ReceiveFilterDialog, NamesAreUpperCaseAndAsteriskOrEmptyMeanAnyone) {
    const struct {
        const char* edit;
        const char* typed;
        const char* left;
    } cases[] = {
        {"edDestino", "*", "TODOS"},
        {"edDestino", " * ", "TODOS"},
        {"edDestino", "", "(QUALQUER)"},
        {"edDestino", "beta", "BETA"},
        {"edOrigem", "*", "(QUALQUER)"},
        {"edOrigem", "", ""},
        {"edOrigem", "joão", "JOÃO"},
        {"edOrigem", "abcdefghijklmnopqrstuvwxyz0", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case, so no text or mode is carried over from the one before.
        ui::TfrFiltroRx dialog(QStringLiteral("T"));
        dialog.show();
        auto* edit = child<QLineEdit>(dialog, c.edit);
        edit->clear();
        edit->setFocus();
        // Typed key by key, accented letters included.
        for (const QChar letter : QString::fromUtf8(c.typed)) {
            // The letter travels as the event's text with an unknown key code. The upper-case rule
            // therefore sees typed input even for characters such as "ã" that have no simple key
            // mapping.
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
        }
        leave(edit);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.left)) << c.edit << " \"" << c.typed << "\"";
    }
}

// Return takes "OK" without leaving the edit; the edit's rule still counts.
TEST(ReceiveFilterDialog, ReturnInAnEditAppliesItsRuleBeforeOk) {
    const struct {
        const char* edit;
        const char* typed;
        // A pointer to member lets each row name the record field that must hold the result, so
        // one loop can check three different fields.
        std::string t_CfgTarefaEspecifica::*field;
        const char* stored;
    } cases[] = {
        {"edDestino", "*", &t_CfgTarefaEspecifica::v_FiltroDestino, "TODOS"},
        {"edOrigem", "*", &t_CfgTarefaEspecifica::v_FiltroOrigem, "(QUALQUER)"},
        {"dtpDataRef", "3/4/5", &t_CfgTarefaEspecifica::v_filtroDataRef, "03/04/2005"},
    };
    for (const auto& c : cases) {
        t_CfgTarefaEspecifica task;
        // Operator 0 keeps the date in use; with 6, any date, dtpDataRef would be disabled and
        // would take no keys.
        task.v_FiltroFlagData = 0;
        ModalScript script({[&c](QWidget* modal) {
            modal->activateWindow();
            // Keyboard focus belongs to the active window, so the test waits for activation before
            // it gives the focus to the edit and types.
            ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
            auto* edit = child<QLineEdit>(*modal, c.edit);
            edit->setFocus();
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            // Return triggers the dialog's "OK". The date case then expects "3/4/5" to be stored
            // as "03/04/2005", completed although the focus stayed in the edit.
            QTest::keyClick(edit, Qt::Key_Return);
        }});
        ASSERT_TRUE(ui::f_EditaFiltroRx(nullptr, task)) << c.edit;
        EXPECT_EQ(task.*c.field, c.stored) << c.edit;
    }
}

// Years of up to two digits go to 2000 when below 50 and to 1900 from 50 on, so 49 gives 2049, 50
// gives 1950 and 0 gives 2000. Four-digit years are kept and only the day and month are padded.
// Text that is not a real date is left as it was, to be refused later on "OK".
TEST(ReceiveFilterDialog, ShortYearsAreCompletedWhenTheDateIsLeft) {
    const struct {
        const char* typed;
        const char* left;
    } cases[] = {
        {"1/2/49", "01/02/2049"},     {"1/2/50", "01/02/1950"},
        {"01/02/2026", "01/02/2026"}, {"5/6/2026", "05/06/2026"},
        {"7/8/0", "07/08/2000"},      {"01/01/2051", "01/01/2051"},
        {"31/02/2026", "31/02/2026"}, {"amanhã", "amanhã"},
        {"1/2/3/4", "1/2/3/4"},       {"", ""},
    };
    for (const auto& c : cases) {
        ui::TfrFiltroRx dialog(QStringLiteral("T"));
        dialog.show();
        for (const char* name : {"dtpDataRef", "dtpDataRefFinal"}) {
            auto* edit = child<QLineEdit>(dialog, name);
            // setText gets past the filter on typed keys, which is how "amanhã" can reach the
            // edit. It also works on the final date, whose group box starts disabled.
            edit->setText(QString::fromUtf8(c.typed));
            leave(edit);
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.left)) << name << " " << c.typed;
        }
    }
}

// The date edits take only what a date is made of, typed key by key.
TEST(ReceiveFilterDialog, DateEditsTakeOnlyTheShapeOfADate) {
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.show();
    child<QComboBox>(dialog, "cbFlagData")->setCurrentIndex(7); // "Int": both dates in use
    for (const char* name : {"dtpDataRef", "dtpDataRefFinal"}) {
        auto* edit = child<QLineEdit>(dialog, name);
        // A disabled edit would ignore the keys and the comparison below would then fail for the
        // wrong reason.
        ASSERT_TRUE(edit->isEnabled()) << name;
        edit->clear();
        // Without letters, blank and dash the input leaves 1/2/49. The year is not yet completed
        // to 2049 because the edit has not been left.
        QTest::keyClicks(edit, QStringLiteral("a1x/2/ontem4 9-"));
        EXPECT_EQ(edit->text(), QStringLiteral("1/2/49")) << name;
    }
}

// A date or number the agent could not read is refused with a message and the dialog stays.
TEST(ReceiveFilterDialog, UnreadableDateOrNumberKeepsTheDialogOpen) {
    const struct {
        // The operator puts the tested date in use: 0 for the first date, 7 for the final date of
        // an interval. The number limits are those of a 32-bit int, so 2147483648 is one too many.
        int flag;
        const char* edit;
        const char* text;
        const char* message;
    } cases[] = {
        {0, "dtpDataRef", "31/02/2026", "Data inválida: \"31/02/2026\""},
        {7, "dtpDataRefFinal", "ontem", "Data inválida: \"ontem\""},
        {0, "edNumControl", "99999999999", "Número de controle acima do limite (2147483647)."},
        {0, "edIsn", "2147483648", "Chave (ISN) acima do limite (2147483647)."},
    };
    for (const auto& c : cases) {
        t_CfgTarefaEspecifica task;
        task.v_FiltroFlagData = c.flag;
        task.v_filtroDataRef = "01/12/2026";
        task.v_FiltroDataRefFinal = "02/12/2026";
        const t_CfgTarefaEspecifica before = task;
        // The warning opens inside "OK"; the script answers it while the click waits.
        ModalScript script(
            {[&c](QWidget* modal) {
                 // The click on "OK" blocks in the warning's own event loop. Posting it lets this
                 // step return first, so the script is free to run its second step and close the
                 // warning; doing the click directly would hold the script inside its first step.
                 QTimer::singleShot(0, modal, [&c, modal] {
                     child<QLineEdit>(*modal, c.edit)->setText(QString::fromUtf8(c.text));
                     child<QPushButton>(*modal, "btOk")->click();
                     EXPECT_TRUE(modal->isVisible()) << c.edit;
                     // Ends the dialog after the refusal, so f_EditaFiltroRx returns false and the
                     // record can be compared with its copy.
                     child<QPushButton>(*modal, "btCancel")->click();
                 });
             },
             click("btFechar")});
        EXPECT_FALSE(ui::f_EditaFiltroRx(nullptr, task));
        ASSERT_EQ(script.messages().size(), 1) << c.edit;
        EXPECT_EQ(script.messages().front(), QString::fromUtf8(c.message));
        EXPECT_EQ(task, before);
    }
    // With any date ("*") the date is not asked for.
    t_CfgTarefaEspecifica task;
    // "?" is no date, yet "OK" goes through because operator 6 takes any date and leaves the edit
    // out of account.
    task.v_FiltroFlagData = 6;
    task.v_filtroDataRef = "?";
    ModalScript script({click("btOk")});
    EXPECT_TRUE(ui::f_EditaFiltroRx(nullptr, task));
}

// The final time needs two conditions at once, the interval operator and the ticked start time
// box. The final date needs just the operator.
TEST(ReceiveFilterDialog, DateOperatorTimeBoxAndPurgeBoxEnableTheirControls) {
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.show();
    auto* flag = child<QComboBox>(dialog, "cbFlagData");
    auto* date = child<QLineEdit>(dialog, "dtpDataRef");
    auto* last = child<QGroupBox>(dialog, "gbDataFinal");
    auto* last_date = child<QLineEdit>(dialog, "dtpDataRefFinal");
    auto* last_time = child<QTimeEdit>(dialog, "dtpHoraEntradaFinal");
    auto* purge = child<QPushButton>(dialog, "btFiltrosExpurgo");
    // The resource's start.
    EXPECT_TRUE(date->isEnabled());
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(last_time->isEnabled());
    EXPECT_FALSE(purge->isEnabled());

    flag->setCurrentIndex(7);
    EXPECT_TRUE(last->isEnabled());
    EXPECT_TRUE(last_date->isEnabled());
    EXPECT_FALSE(last_time->isEnabled()) << "the final time waits for the start time's box";
    child<QCheckBox>(dialog, "ckHoraEntrada")->click();
    EXPECT_TRUE(last_time->isEnabled());
    // The time box is still ticked here, so what disables the final controls is the operator
    // alone.
    flag->setCurrentIndex(0);
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(last_date->isEnabled());
    EXPECT_TRUE(date->isEnabled());
    flag->setCurrentIndex(6);
    EXPECT_FALSE(date->isEnabled());

    child<QCheckBox>(dialog, "ckPesquisaExpurgo")->click();
    EXPECT_TRUE(purge->isEnabled());
    child<QCheckBox>(dialog, "ckPesquisaExpurgo")->click();
    EXPECT_FALSE(purge->isEnabled());
}

// A stored interval, purge search or count back from today can be edited at once.
TEST(ReceiveFilterDialog, StoredChoicesOpenWithTheirControlsEnabled) {
    // The clock is pinned to 15 December 2026, so three days back is 12/12/2026. The stored
    // 01/01/2020 must not be shown, since the count from today takes its place.
    FixedClock clock(2026, 12, 15);
    t_CfgTarefaEspecifica task;
    task.v_FiltroFlagData = 7;
    task.v_FiltroHabHorarioEntrada = true;
    task.v_FiltroPesquisaExpurgo = true;
    task.v_FiltroDataHoje = true;
    task.v_FiltroDiasDifData = 3;
    task.v_filtroDataRef = "01/01/2020";
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.p_CfgParaTela(task);
    dialog.show();
    EXPECT_TRUE(child<QLineEdit>(dialog, "dtpDataRefFinal")->isEnabled());
    EXPECT_TRUE(child<QTimeEdit>(dialog, "dtpHoraEntradaFinal")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(dialog, "btFiltrosExpurgo")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>(dialog, "edDiasDifData")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(dialog, "dtpDataRef")->text(), QStringLiteral("12/12/2026"));
}

TEST(ReceiveFilterDialog, TodayLessDaysFollowsTheBoxAndTheSpin) {
    // 2 March is chosen so that the subtraction crosses a month: five days back in 2026, which has
    // no 29 February, is 25/02/2026.
    FixedClock clock(2026, 3, 2);
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.show();
    auto* today = child<QCheckBox>(dialog, "ckDataHoje");
    auto* days = child<QSpinBox>(dialog, "edDiasDifData");
    auto* date = child<QLineEdit>(dialog, "dtpDataRef");
    EXPECT_FALSE(days->isEnabled());
    date->setText(QStringLiteral("10/10/2025"));
    days->setValue(5);
    EXPECT_EQ(date->text(), QStringLiteral("10/10/2025")) << "the spin counts only while checked";
    today->click();
    EXPECT_TRUE(days->isEnabled());
    EXPECT_EQ(date->text(), QStringLiteral("25/02/2026"));
    days->setValue(0);
    EXPECT_EQ(date->text(), QStringLiteral("02/03/2026"));
    days->setValue(12);
    // Empties the spin's inner edit without giving the spin a new number. Its last value was 12,
    // so reading that instead of the visible text would store 12 and not 0.
    days->findChild<QLineEdit*>()->clear();
    t_CfgTarefaEspecifica read;
    dialog.p_TelaParaCfg(read);
    EXPECT_EQ(read.v_FiltroDiasDifData, 0) << "an emptied spin reads as no days";
    today->click();
    EXPECT_FALSE(days->isEnabled());
}

TEST(ReceiveFilterDialog, CalendarWritesThePickedDay) {
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.show();
    auto* date = child<QLineEdit>(dialog, "dtpDataRef");
    // A short date that has not been completed, since the edit was not left. The calendar must
    // still understand it as 3 April 2026.
    date->setText(QStringLiteral("3/4/26"));
    ASSERT_FALSE(date->actions().isEmpty());
    date->actions().front()->trigger();
    auto* calendar = child<QCalendarWidget>(dialog, "dtpDataRefCalendario");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 4, 3)) << "opens at the typed day";
    // Emits the signal directly instead of clicking a day cell, whose position depends on the
    // month and the style.
    emit calendar->clicked(QDate(2026, 5, 7));
    EXPECT_EQ(date->text(), QStringLiteral("07/05/2026"));
}

// The purge dialog's values count on the filter's "OK", whichever button closed the purge dialog.
TEST(ReceiveFilterDialog, PurgeValuesAreKeptOnTheFiltersOkEvenAfterItsCancel) {
    t_CfgTarefaEspecifica task;
    task.v_FiltroPesquisaExpurgo = true;
    task.v_FiltroTipoExclusao = 0;
    ModalScript script({[](QWidget* modal) {
        // The purge dialog runs inside this step; its answer comes first.
        QTimer::singleShot(0, [modal] {
            auto* purge = modal->findChild<ui::TfrFiltrosExpurgo*>("TfrFiltrosExpurgo");
            ASSERT_NE(purge, nullptr);
            ASSERT_TRUE(purge->isVisible());
            child<QComboBox>(*purge, "cbTipoExclusao")->setCurrentIndex(2);
            auto* by = child<QLineEdit>(*purge, "edOrigemExclusao");
            by->setFocus();
            QTest::keyClicks(by, QStringLiteral("ze"));
            EXPECT_EQ(by->text(), QStringLiteral("ZE"));
            // A single blank replaces the whole text by (QUALQUER); it is not appended to ZE.
            QTest::keyClick(by, Qt::Key_Space);
            EXPECT_EQ(by->text(), QStringLiteral("(QUALQUER)"));
            EXPECT_FALSE(child<QPushButton>(*purge, "btAjuda")->isEnabled());
            child<QPushButton>(*purge, "btCancel")->click();
        });
        // Returns after the queued step has cancelled the purge dialog, so the filter's "OK" on
        // the next line comes last and takes over both purge values.
        child<QPushButton>(*modal, "btFiltrosExpurgo")->click();
        child<QPushButton>(*modal, "btOk")->click();
    }});
    ASSERT_TRUE(ui::f_EditaFiltroRx(nullptr, task));
    EXPECT_EQ(task.v_FiltroTipoExclusao, 2);
    EXPECT_EQ(task.v_FiltroOrigemExclusao, "(QUALQUER)");
}

TEST(ReceiveFilterDialog, TabOrderFollowsTheControlsFromTopToBottom) {
    ui::TfrFiltroRx dialog(QStringLiteral("T"));
    dialog.show();
    const QStringList expected = {"rgFiltros",
                                  "edRefArquivo",
                                  "cbTipoArqCons",
                                  "edNumControl",
                                  "cbStatus",
                                  "cbStatusDestinatario",
                                  "edOrigem",
                                  "edDestino",
                                  "cbFlagData",
                                  "dtpDataRef",
                                  "ckDataHoje",
                                  "edDiasDifData",
                                  "ckHoraEntrada",
                                  "dtpHoraEntrada",
                                  "dtpDataRefFinal",
                                  "dtpHoraEntradaFinal",
                                  "ckPesquisaExpurgo",
                                  "btFiltrosExpurgo",
                                  "rgOrdenar0",
                                  "rgOrdenar1",
                                  "rgOrdenar2",
                                  "rgIsn",
                                  "edIsn",
                                  "btOk",
                                  "btCancel"};
    QStringList chain;
    QWidget* w = child<QWidget>(dialog, "rgFiltros");
    // Qt's focus chain is a ring that also holds widgets not listed here, so just the expected
    // names are collected, at their first appearance. The limit of 200 steps ends the walk when a
    // name is missing, which then shows as a difference.
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName())) {
            chain.push_back(w->objectName());
        }
    }
    EXPECT_EQ(chain, expected);
}

// Blanks at the ends are trimmed and 99 gives 1999. 2024 is a leap year and 2023 is not, so 29/2
// is accepted in one and refused in the other. Month 13, an empty part and a three-digit day give
// nullopt, even though 001 would read as 1.
TEST(ReceiveFilterDialog, DateTextCompletion) {
    EXPECT_EQ(ui::completed_date_text(" 9/9/99 "), "09/09/1999");
    EXPECT_EQ(ui::completed_date_text("29/2/24"), "29/02/2024");
    EXPECT_EQ(ui::completed_date_text("29/2/23"), std::nullopt);
    EXPECT_EQ(ui::completed_date_text("1/13/2026"), std::nullopt);
    EXPECT_EQ(ui::completed_date_text("1//2026"), std::nullopt);
    EXPECT_EQ(ui::completed_date_text("001/1/2026"), std::nullopt);
}

} // namespace
} // namespace qorvex::test
