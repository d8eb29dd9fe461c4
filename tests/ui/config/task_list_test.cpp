// The task list against a real task folder: filling, copy, rename, delete, sort, new task, views.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <filesystem>

#include "shared/ini.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "task_list_fixture.h"
#include "ui/common/modal_msg.h"
#include "ui/config/task_list_view.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// Two tasks get identical FTP settings and differ only in whether VerCapFtp.ini has a section with
// their name; a third has no FTP at all. Comparing their rows shows which cells come from the
// register and which from the task itself.
TEST_F(TaskListTest, RowsShowSessionsAndTheAgentsFtpRegister) {
    agent::t_CfgTarefaEspecifica ftp;
    ftp.v_DescricaoTarefa = "Envio ao banco";
    ftp.v_ExecutarTxQuorvanel = true;
    ftp.v_ExecUploadFtp = true;
    ftp.v_QualConfigFtp = 1; // its own server, not the general one
    ftp.v_CfgFtp.v_ServidorFTP = "ftp.exemplo";
    ftp.v_CfgFtp.v_UserNameFtp = "joao";
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("FTPNOVO", ftp));
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("FTPVISTO", ftp));
    write_task("LOCAL", "Só local");
    const std::string reg = data() + "VerCapFtp.ini";
    // The section name is the task name, which is how a register entry finds its row.
    f_GravaIni(reg, "FTPVISTO", "Data", "02/03/2026 10:11:12");
    f_GravaIni(reg, "FTPVISTO", "Servidor", "srv");
    f_GravaIni(reg, "FTPVISTO", "Usuario", "usr");
    f_GravaIni(reg, "FTPVISTO", "Operacao", "Upload");
    fill();

    ASSERT_EQ(frame_.model()->rowCount(), 3);
    // Rows are looked up by name, so the test does not depend on the order in which the folder is
    // read.
    const auto row = [&](const QString& name) { return static_cast<int>(names().indexOf(name)); };
    const int novo = row(QStringLiteral("FTPNOVO"));
    EXPECT_EQ(cell(novo, 1), QStringLiteral("Envio ao banco"));
    EXPECT_EQ(cell(novo, 2), QStringLiteral("(Env.Qrv.)(Env.Ftp)"));
    EXPECT_EQ(cell(novo, 3), QStringLiteral("(Antes de (Não recen?)"));
    // With no register section the date cell holds a placeholder text, server and user fall back
    // to the task's own settings, and the operation is a dash.
    EXPECT_EQ(cell(novo, 4), QStringLiteral("ftp.exemplo"));
    EXPECT_EQ(cell(novo, 5), QStringLiteral("joao"));
    EXPECT_EQ(cell(novo, 6), QStringLiteral("-"));
    const int visto = row(QStringLiteral("FTPVISTO"));
    EXPECT_EQ(cell(visto, 3), QStringLiteral("02/03/2026 10:11:12"));
    EXPECT_EQ(cell(visto, 6), QStringLiteral("Upload"));
    const int local = row(QStringLiteral("LOCAL"));
    // Columns 3 to 6 belong to FTP, so a task without it leaves them blank instead of showing the
    // placeholder or the dash.
    for (int c = 3; c <= 6; ++c) {
        EXPECT_TRUE(cell(local, c).isEmpty()) << c;
    }
    // The test sets no creation date for this task, so only the length is checked: "dd/mm/yyyy
    // hh:nn:ss" is 10 + 1 + 8 = 19 characters.
    EXPECT_EQ(cell(local, 7).size(), 19);
    EXPECT_EQ(frame_.findChild<QLabel*>(QStringLiteral("stLinhaStatus"))->text(),
              QStringLiteral("3 Tarefas."));
}

TEST_F(TaskListTest, UnreadableTaskFileIsNamedAndTheListGoesOn) {
    write_task("BOA");
    // The explicit length of 11 is needed because the text starts with a zero byte; built from the
    // bare literal, the string would be empty and the file would hold nothing.
    write_text(task_file("RUIM"), std::string("\0\x01\x02 binario", 11));
    ModalScript script({click("btFechar")});
    fill();
    EXPECT_EQ(names(), QStringList{QStringLiteral("BOA")});
    ASSERT_EQ(script.messages().size(), 1U);
    EXPECT_TRUE(script.messages()[0].contains(QString::fromStdString(task_file("RUIM"))));
    // A file that cannot be read is left out of the rows but stays on disk.
    EXPECT_TRUE(fs::exists(task_file("RUIM")));
}

TEST_F(TaskListTest, CopyRefusesAnExistingNameThenCopies) {
    write_task("ORIGEM", "desc");
    write_task("OUTRA");
    fill();
    select({QStringLiteral("ORIGEM")});
    ModalScript script({type_and_click("edNovoNome", QStringLiteral("outra"), "btOk"),
                        click("btFechar"),
                        type_and_click("edNovoNome", QStringLiteral("co/pia"), "btOk")});
    press("btCopia");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.titles().front(), QStringLiteral("Copiar configuração para nova tarefa"));
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Já existe tarefa com este nome!")});
    // "/" cannot be typed: the copy is "COPIA", beside the others.
    ASSERT_TRUE(fs::exists(task_file("COPIA")));
    // The same file, the key named after the task renamed with it.
    std::string expected = read_text(task_file("ORIGEM"));
    expected.replace(expected.find("\nORIGEM="), 8, "\nCOPIA=");
    EXPECT_EQ(read_text(task_file("COPIA")), expected);
    EXPECT_TRUE(names().contains(QStringLiteral("COPIA")));
}

TEST_F(TaskListTest, RenameToItsOwnNameIsRefusedAndANewNameMovesTheFile) {
    write_task("VELHA");
    fill();
    select({QStringLiteral("VELHA")});
    // The task's own name counts as taken, because the check does not leave out the task being
    // renamed. The second answer is typed as "nova" and the file becomes NOVA, as the dialog works
    // in capitals.
    ModalScript script({type_and_click("edNovoNome", QStringLiteral("VELHA"), "btOk"),
                        click("btFechar"),
                        type_and_click("edNovoNome", QStringLiteral("nova"), "btOk")});
    press("btRename");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Já existe tarefa com este nome!")});
    EXPECT_FALSE(fs::exists(task_file("VELHA")));
    EXPECT_TRUE(fs::exists(task_file("NOVA")));
    EXPECT_EQ(names(), QStringList{QStringLiteral("NOVA")});
}

TEST_F(TaskListTest, RenameInPlaceAsksAndRefusesNamesLeavingTheFolder) {
    write_task("LOCAL");
    write_task("OUTRA");
    fill();
    const int row = static_cast<int>(names().indexOf(QStringLiteral("LOCAL")));
    QStandardItem* caption = frame_.model()->item(row, 0);
    struct Case {
        QString typed;
        std::vector<ModalStep> answers;
        QString stays;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("NAO"), {click("btNao")}, QStringLiteral("LOCAL")},
        {QStringLiteral("../FORA"), {click("btSim"), click("btFechar")}, QStringLiteral("LOCAL")},
        {QString(300, u'X'), {click("btSim"), click("btFechar")}, QStringLiteral("LOCAL")},
        {QStringLiteral("OUTRA"), {click("btSim"), click("btFechar")}, QStringLiteral("LOCAL")},
        // Written as the new-task command writes a key; "local" is another case of LOCAL.
        {QStringLiteral("outra "), {click("btSim"), click("btFechar")}, QStringLiteral("LOCAL")},
        {QStringLiteral(" ação nova"), {click("btSim")}, QStringLiteral("AÇÃO NOVA")},
    };
    for (const Case& c : cases) {
        ModalScript script(c.answers);
        caption->setText(c.typed);
        EXPECT_TRUE(script.finished()) << c.typed.toStdString();
        EXPECT_EQ(caption->text(), c.stays) << c.typed.toStdString();
    }
    EXPECT_TRUE(fs::exists(task_file("AÇÃO NOVA")));
    EXPECT_FALSE(fs::exists(task_file("LOCAL")));
    EXPECT_FALSE(fs::exists(task_file("AÇÃO nova")));
    EXPECT_FALSE(fs::exists(dir_.file("data/FORA.ini")));
    EXPECT_FALSE(fs::exists(dir_.file("FORA.ini")));
    EXPECT_TRUE(fs::exists(task_file("OUTRA")));
}

// The FTP upload switch is a key named after the task: it goes with the task to its new name.
TEST_F(TaskListTest, RenameAndCopyKeepTheKeysNamedAfterTheTask) {
    agent::t_CfgTarefaEspecifica task;
    task.v_ExecUploadFtp = true;
    ASSERT_TRUE(config_.p_RegravaConfiguracaoEspecifica("COPIA01", task));
    fill();
    const auto upload_on = [&](const char* name) {
        agent::t_CfgTarefaEspecifica back;
        config_.p_CarregaConfiguracaoEspecifica(name, back);
        return back.v_ExecUploadFtp;
    };
    select({QStringLiteral("COPIA01")});
    {
        ModalScript script({type_and_click("edNovoNome", QStringLiteral("copia02"), "btOk")});
        press("btCopia");
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(upload_on("COPIA01"));
    EXPECT_TRUE(upload_on("COPIA02"));
    EXPECT_EQ(f_LerIni(task_file("COPIA02"), "ProcessarNoMainframe", "COPIA01", ""), "");
    select({QStringLiteral("COPIA02")});
    {
        ModalScript script({type_and_click("edNovoNome", QStringLiteral("copia03"), "btOk")});
        press("btRename");
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(upload_on("COPIA03"));
    const int row = static_cast<int>(names().indexOf(QStringLiteral("COPIA03")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, 2), QStringLiteral("(Env.Ftp)"));
    {
        ModalScript script({click("btSim")});
        frame_.model()->item(row, 0)->setText(QStringLiteral("copia04"));
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(upload_on("COPIA04"));
    // No lock file stays behind the names the task left.
    for (const char* gone : {"COPIA02", "COPIA03"}) {
        EXPECT_FALSE(fs::exists(task_file(gone))) << gone;
        EXPECT_FALSE(fs::exists(task_file(gone) + ".lock")) << gone;
    }
}

// Task keys are names without letter case: a name in another case is the task already there.
TEST_F(TaskListTest, NamesDifferingOnlyInCaseAreOneTask) {
    write_task("inplace1", "minúsculas");
    write_task("OUTRA");
    fill();
    select({QStringLiteral("OUTRA")});
    {
        ModalScript script({type_and_click("edNovoNome", QStringLiteral("inplace1"), "btOk"),
                            click("btFechar"), click("btCancel")});
        press("btCopia");
        EXPECT_EQ(script.messages(),
                  QStringList{QStringLiteral("Já existe tarefa com este nome!")});
    }
    {
        const int row = static_cast<int>(names().indexOf(QStringLiteral("OUTRA")));
        ModalScript script({click("btSim"), click("btFechar")});
        frame_.model()->item(row, 0)->setText(QStringLiteral("Inplace1"));
        EXPECT_EQ(script.messages().back(), QStringLiteral("Já existe tarefa com este nome!"));
        EXPECT_EQ(cell(row, 0), QStringLiteral("OUTRA"));
    }
    QString opened;
    frame_.set_task_form_opener([&](QWidget*, const QString& task) {
        opened = task;
        return static_cast<int>(ui::mrOk);
    });
    {
        ModalScript script({type_and_click("", QStringLiteral("inplace1"), "")});
        press("btNovo");
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(opened, QStringLiteral("inplace1"));
    EXPECT_EQ(names().size(), 2);
    EXPECT_FALSE(fs::exists(task_file("INPLACE1")));
    // Two files left by an older version: one task, the one in upper case.
    write_task("INPLACE1", "maiúsculas");
    fill();
    EXPECT_EQ(names(), (QStringList{"INPLACE1", "OUTRA"}));
    EXPECT_EQ(config_.f_LerNomesTarefas(), "INPLACE1;OUTRA");
}

// The list is in key order from the start, and listing writes nothing into the task files, even
// those whose dates are missing.
TEST_F(TaskListTest, FillingListsByKeyAndWritesNothing) {
    fs::create_directories(config_.PastaCfgTarefas());
    for (const char* name : {"zeta", "ALFA", "Meio", "beta"}) {
        write_text(task_file(name), "[Tarefa]\nDescricao=sem datas\n");
    }
    fill();
    EXPECT_EQ(names(), (QStringList{"ALFA", "beta", "Meio", "zeta"}));
    EXPECT_EQ(cell(0, 7).size(), 19) << "the file's own date is shown";
    for (const char* name : {"zeta", "ALFA", "Meio", "beta"}) {
        EXPECT_EQ(read_text(task_file(name)), "[Tarefa]\nDescricao=sem datas\n") << name;
        EXPECT_FALSE(fs::exists(task_file(name) + ".lock")) << name;
    }
}

TEST_F(TaskListTest, DeleteAsksOnceForManyAndOnlyOnYes) {
    for (const char* name : {"A1", "B2", "C3", "D4"}) {
        write_task(name);
    }
    fill();
    select({QStringLiteral("B2")});
    {
        ModalScript script({click("btNao")});
        press("btRemove");
        EXPECT_EQ(script.messages(),
                  QStringList{QStringLiteral("Deseja realmente apagar a tarefa \"B2\"?")});
        EXPECT_EQ(script.titles().front(), QStringLiteral("Por favor, confirme"));
    }
    EXPECT_TRUE(fs::exists(task_file("B2")));
    select({QStringLiteral("A1"), QStringLiteral("C3"), QStringLiteral("D4")});
    ModalScript script({click("btSim")});
    press("btRemove");
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral(
                                     "Deseja realmente apagar TODAS as tarefas selecionadas?")});
    EXPECT_EQ(names(), QStringList{QStringLiteral("B2")});
    for (const char* name : {"A1", "C3", "D4"}) {
        EXPECT_FALSE(fs::exists(task_file(name))) << name;
        EXPECT_FALSE(fs::exists(task_file(name) + ".lock")) << name;
    }
    EXPECT_EQ(frame_.findChild<QLabel*>(QStringLiteral("stLinhaStatus"))->text(),
              QStringLiteral("1 Tarefas."));
    EXPECT_FALSE(frame_.findChild<QToolButton*>(QStringLiteral("btRemove"))->isEnabled());
}

TEST_F(TaskListTest, HeaderClicksSortByCreationAscendingThenDescending) {
    write_task("MEIO", "", "05/06/2024 12:00:00");
    write_task("NOVA", "", "01/01/2025 00:00:00");
    write_task("VELHA", "", "31/12/2023 23:59:59");
    fill();
    // The dates are chosen so that plain text order would be wrong: as text, "01/01/2025" comes
    // before "31/12/2023" and NOVA would lead. VELHA in front shows that the cells are compared as
    // dates.
    frame_.sort_by_column(7);
    EXPECT_EQ(names(), (QStringList{"VELHA", "MEIO", "NOVA"}));
    frame_.sort_by_column(7);
    EXPECT_EQ(names(), (QStringList{"NOVA", "MEIO", "VELHA"}));
    // Moving to another column starts ascending again, even though the last sort was descending.
    frame_.sort_by_column(0);
    EXPECT_EQ(names(), (QStringList{"MEIO", "NOVA", "VELHA"}));
}

TEST_F(TaskListTest, NewTaskAsksAgainUntilTheNameIsOneWord) {
    // "a;b" fails on the semicolon and "nova tarefa" on the inner space; each refusal leads
    // straight back to the question, with no message to close in between. The third answer passes
    // once its outer spaces are trimmed and it is put in capitals. The closing btOk belongs to the
    // task form that opens after an accepted name.
    ModalScript script({type_and_click("", QStringLiteral("  a;b "), ""),
                        type_and_click("", QStringLiteral("  nova tarefa"), ""),
                        type_and_click("", QStringLiteral("  nova_tarefa  "), ""), click("btOk")});
    press("btNovo");
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(fs::exists(task_file("NOVA_TAREFA")));
    EXPECT_EQ(names(), QStringList{QStringLiteral("NOVA_TAREFA")});
    EXPECT_EQ(script.titles().front(), QStringLiteral("Nova tarefa a ser tratada"));
}

// The task form's answer: a new description, "Aplicar", then "Cancelar".
void apply_then_cancel(QWidget* form) {
    auto* description = form->findChild<QLineEdit*>(QStringLiteral("edDescricaoTarefa"));
    ASSERT_NE(description, nullptr);
    description->setText(QStringLiteral("nova"));
    // Applying writes the task while the form stays open, so a second click is needed to end it,
    // and that click makes the form finish as cancelled.
    form->findChild<QPushButton*>(QStringLiteral("btAplicar"))->click();
    form->findChild<QPushButton*>(QStringLiteral("btCancelar"))->click();
}

TEST_F(TaskListTest, ApplyThenCancelKeepsWhatWasWrittenAndLeavesTheRows) {
    write_task("T", "antiga");
    fill();
    select({"T"});
    {
        ModalScript script({apply_then_cancel});
        press("btEditar");
        EXPECT_TRUE(script.finished());
    }
    EXPECT_EQ(f_LerIni(task_file("T"), "Tarefa", "Descricao", ""), "nova");
    // The file already says "nova" but the row still shows the old text: a cancelled form does not
    // refresh the list, even when something was applied before.
    EXPECT_EQ(cell(0, 1), QStringLiteral("antiga"));
    {
        ModalScript script(
            {type_and_click("", QStringLiteral("nova_tarefa"), ""), apply_then_cancel});
        press("btNovo");
        EXPECT_TRUE(script.finished());
    }
    EXPECT_TRUE(fs::exists(task_file("NOVA_TAREFA")));
    // The new task is on disk yet has no row, for the same reason.
    EXPECT_EQ(names(), QStringList{QStringLiteral("T")});
}

// Print and rename show icons of their meaning (not a floppy disk and an information sign), and
// every button's caption is its tooltip.
TEST_F(TaskListTest, ButtonsShowIconsOfTheirMeaningAndTheirCaptions) {
    const auto image = [&](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    const auto button = [&](const char* name) {
        return frame_.findChild<QToolButton*>(QString::fromLatin1(name));
    };
    QStyle* style = frame_.style();
    EXPECT_NE(image(button("btPrint")->icon()),
              image(style->standardIcon(QStyle::SP_DialogSaveButton)));
    EXPECT_NE(image(button("btRename")->icon()),
              image(style->standardIcon(QStyle::SP_FileDialogInfoView)));
    for (const char* name : {"btPrint", "btRename"}) {
        EXPECT_FALSE(button(name)->icon().isNull()) << name;
    }
    for (QToolButton* b : frame_.findChildren<QToolButton*>()) {
        EXPECT_EQ(b->toolTip(), b->accessibleName()) << b->objectName().toStdString();
        EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
    }
}

TEST_F(TaskListTest, ViewButtonsSetTheStoredMode) {
    write_task("T");
    // The mode is set before fill() because filling is what brings the list into line with it.
    view_mode_ = 1;
    fill();
    EXPECT_EQ(frame_.list()->view_style(), 1);
    EXPECT_TRUE(frame_.findChild<QToolButton*>(QStringLiteral("btIconesPequenos"))->isChecked());
    press("btLista");
    // The frame changes the fixture's own variable, so it works on a reference to view_mode_ and
    // not on a copy.
    EXPECT_EQ(view_mode_, 2);
    EXPECT_FALSE(frame_.findChild<QToolButton*>(QStringLiteral("btIconesPequenos"))->isChecked());
    press("btDetalhes");
    EXPECT_EQ(view_mode_, 3);
}

} // namespace
} // namespace qorvex::test
