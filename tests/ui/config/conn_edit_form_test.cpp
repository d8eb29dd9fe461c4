// The connection-string editor against a real data folder and a real SQLite file: what the
// assistant builds and the form hands back is what the agent's database access opens, and the
// general form's "..." puts the editor's result into its edit.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "sample_config.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "transports/database/connection_string.h"
#include "transports/database/sql_connection.h"
#include "ui/config/config_generico.h"
#include "ui/config/conn_edit_form.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// Runs TConnEditForm on a temporary data folder and checks the string Edit returns, in one test by
// opening the database it leads to. Edit blocks in a modal window, so a ModalScript is built
// first; its steps act in the editor and then in the assistant that Build opens over it. A step
// that presses Build has to go through later(), or the script could not reach the second window.
// The last test enters through the general form's button instead. Widgets are found by object
// name, and a wrong name is recorded as a failure.
template <typename W>
W* child(QWidget* parent, const char* name) {
    auto* w = parent->findChild<W*>(QString::fromLatin1(name));
    // ASSERT_NE cannot stand in a function that returns a value. This one records the name and
    // carries on, so the caller still receives the null pointer.
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Types key by key, so the edit reacts as it does to a user; setText would not emit textEdited.
// The selection makes the first key replace the old text. An empty text sends no key and would
// leave the old contents in place.
void set_text(QWidget* parent, const char* name, const QString& text) {
    auto* edit = child<QLineEdit>(parent, name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The script's timer does not fire again while one of its steps runs, so a step that opens
// another modal window leaves the click to the window's own event loop.
void later(std::function<void()> action) {
    // The call returns at once and the action runs later, from the editor's event loop. What it
    // captures must live until then: the editor pointer is therefore taken by value, and
    // references are taken only to locals of the test, which outlast Edit.
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

// Holds a temporary folder per test and the paths inside it. The fixture makes no data folder
// itself; the test that needs one beforehand creates it.
class ConnEditFormTest : public ::testing::Test {
protected:
    // The trailing slash is part of the value, since names are appended to it without a separator.
    std::string data() const { return dir_.file("data") + "/"; }
    QString qdata() const { return QString::fromStdString(data()); }
    std::string link_folder() const { return data() + "DataLink"; }

    // An SQLite file with one row, so an open that reached another file would show.
    std::string make_database(const std::string& name) const {
        const std::string path = dir_.file(name);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t (v text); INSERT INTO t VALUES ('aqui')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        return path;
    }

    // Gives the stored text on success and otherwise a text that says what went wrong: "error: "
    // with the reason, or "rows" when the count is not one. A failed comparison thus prints the
    // cause.
    static std::string open_and_read(const std::string& connection_string) {
        transports::SqlConnection db;
        std::string error;
        if (!db.Open(connection_string, "", "", error)) {
            return "error: " + error;
        }
        transports::SqlRows rows;
        if (!db.Execute("SELECT v FROM t", {}, &rows, nullptr, error)) {
            return "error: " + error;
        }
        return rows.rows.size() == 1 ? std::get<std::string>(rows.rows[0][0]) : "rows";
    }

    TempDir dir_;
};

TEST_F(ConnEditFormTest, AssistantStringKeptInADataLinkFileIsWhatTheAgentOpens) {
    const std::string database = make_database("uploads.db");
    ui::TConnEditForm form(qdata());
    ModalScript script({[&](QWidget* editor) {
                            later([editor] {
                                // This click returns only when the assistant has closed, so
                                // OkButton on the next line is pressed with the assistant's result
                                // already in the form.
                                child<QPushButton>(editor, "Build")->click();
                                child<QPushButton>(editor, "OkButton")->click();
                            });
                        },
                        [&](QWidget* wizard) {
                            child<QComboBox>(wizard, "cbTipoBanco")->setCurrentIndex(1);
                            set_text(wizard, "edArquivoSQLite", QString::fromStdString(database));
                            // Only a bare name is typed. The folder and the extension are added to
                            // it, giving DataLink/uploads.conexao under the data folder.
                            set_text(wizard, "edArquivoDataLink", QStringLiteral("uploads"));
                            child<QPushButton>(wizard, "OkButton")->click();
                        }});
    // The old string differs from the result, so an Edit that just handed its argument back would
    // fail.
    const QString result = form.Edit(QStringLiteral("/antigo.db"));
    EXPECT_TRUE(script.finished());

    const std::string file = link_folder() + "/uploads.conexao";
    EXPECT_EQ(result.toStdString(), "FILE NAME=" + file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries. What remains, 0600, lets the
    // owner alone read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Follows the whole chain: the returned string names the link file, the link file names the
    // database, and "aqui" is in that database only.
    EXPECT_EQ(open_and_read(result.toStdString()), "aqui");
    // The password never reaches the general file nor a log line: the string holds only a path.
    EXPECT_EQ(transports::f_CadeiaConexaoParaLog(result.toStdString(), "u"), result.toStdString());
}

TEST_F(ConnEditFormTest, AssistantWithoutFileFillsTheStringEdit) {
    ui::TConnEditForm form(qdata());
    QString built;
    ModalScript script({[&](QWidget* editor) {
                            later([editor, &built] {
                                child<QPushButton>(editor, "Build")->click();
                                // Taken between the two clicks, while the editor is still open, so
                                // that what Edit returns can be compared with what the edit
                                // showed.
                                built = child<QLineEdit>(editor, "ConnectionString")->text();
                                child<QPushButton>(editor, "OkButton")->click();
                            });
                        },
                        [&](QWidget* wizard) {
                            set_text(wizard, "edServidor", QStringLiteral("db1"));
                            child<QSpinBox>(wizard, "edPorta")->setValue(5433);
                            // The quote and the blank would end the value early if they were
                            // copied as they are, and "host=mau" would become a second host
                            // setting. Inside quotes, with \' for the quote, it all stays part of
                            // dbname.
                            set_text(wizard, "edBanco", QStringLiteral("x' host=mau"));
                            child<QPushButton>(wizard, "OkButton")->click();
                        }});
    EXPECT_EQ(form.Edit({}), built);
    EXPECT_EQ(built.toStdString(),
              "host='db1' port=5433 dbname='x\\' host=mau' user=[UserId] password=[Password]");
    EXPECT_EQ(transports::database_kind(built.toStdString()), transports::DatabaseKind::postgres);
    // No file name was given to the assistant, so not even the folder for link files may appear.
    EXPECT_FALSE(fs::exists(link_folder()));
}

// What the dialog shows for the string it is given, and what "OK" and "Cancelar" hand back.
TEST_F(ConnEditFormTest, GivenStringLoadsAndComesBack) {
    // Lies in the data folder's own DataLink folder, which is why the form shows it as plain
    // "a.conexao"; a file elsewhere keeps its full path.
    const std::string ours = data() + "DataLink/a.conexao";
    struct Case {
        std::string given;
        bool link;
        QString shown; // DataLinkFile or ConnectionString
        bool cancel;
        std::string result;
    };
    // The prefix is recognised in either case and comes back in capitals. With nothing behind it
    // the file mode is still chosen, but OK returns an empty string and not a bare prefix. The
    // last case cancels and must return the given string.
    const Case cases[] = {
        {"FILE NAME=" + ours, true, QStringLiteral("a.conexao"), false, "FILE NAME=" + ours},
        {"file name=/outro/b.conexao", true, QStringLiteral("/outro/b.conexao"), false,
         "FILE NAME=/outro/b.conexao"},
        {"host=db1 dbname=x", false, QStringLiteral("host=db1 dbname=x"), false,
         "host=db1 dbname=x"},
        {"FILE NAME=", true, QString(), false, ""},
        {"FILE NAME=" + ours, true, QStringLiteral("a.conexao"), true, "FILE NAME=" + ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ui::TConnEditForm form(qdata());
        ModalScript script({[&](QWidget* editor) {
            // The two modes exclude each other: the given string selects one, and only that one's
            // controls are enabled.
            EXPECT_EQ(child<QRadioButton>(editor, "UseDataLinkFile")->isChecked(), c.link);
            EXPECT_EQ(child<QComboBox>(editor, "DataLinkFile")->isEnabled(), c.link);
            EXPECT_EQ(child<QPushButton>(editor, "Browse")->isEnabled(), c.link);
            EXPECT_EQ(child<QLineEdit>(editor, "ConnectionString")->isEnabled(), !c.link);
            EXPECT_EQ(child<QPushButton>(editor, "Build")->isEnabled(), !c.link);
            EXPECT_EQ(c.link ? child<QComboBox>(editor, "DataLinkFile")->currentText()
                             : child<QLineEdit>(editor, "ConnectionString")->text(),
                      c.shown);
            child<QPushButton>(editor, c.cancel ? "CancelButton" : "OkButton")->click();
        }});
        EXPECT_EQ(form.Edit(QString::fromStdString(c.given)).toStdString(), c.result);
    }
}

TEST_F(ConnEditFormTest, GeneralFormButtonPutsTheResultInItsEdit) {
    fs::create_directories(data());
    write_text(data() + "Controle.ini", "[Servidor]\n");
    agent::AgentConfig writer(data());
    writer.p_CarregaConfiguracaoGenerica();
    ASSERT_TRUE(
        writer.p_RegravaConfiguracaoGenerica(sample_general_config(data() + "Controle.ini")));
    agent::AgentConfig config(data());
    ui::TfrConfigGenerico general(config);
    auto* button = child<QPushButton>(&general, "btConnStr");
    // click() does nothing on a disabled button, so without this check the failure would show up
    // only as a script that did not finish.
    ASSERT_TRUE(button->isEnabled());
    ModalScript script({[](QWidget* editor) {
        EXPECT_EQ(editor->windowTitle(),
                  QStringLiteral("Edição da cadeia de conexão para o banco de dados"));
        // Must come before the typing: ConnectionString is disabled while the file mode is
        // selected.
        child<QRadioButton>(editor, "UseConnectionString")->click();
        set_text(editor, "ConnectionString", QStringLiteral("/dados/novo.db"));
        child<QPushButton>(editor, "OkButton")->click();
    }});
    button->click();
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(child<QLineEdit>(&general, "edDataBaseNameUploads")->text(),
              QStringLiteral("/dados/novo.db"));
}

} // namespace
} // namespace qorvex::test
