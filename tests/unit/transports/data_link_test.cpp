// Data-link files as the database access reads them: a file anyone but its owner could change,
// or one that is not a plain file holding a string, is refused before any database is opened,
// with a message that names the file and the reason.
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "transports/database/data_link.h"
#include "transports/database/sql_connection.h"

namespace qorvex::transports {
namespace {

namespace fs = std::filesystem;

TEST(DataLinkTest, UnusableFilesAreRefusedWithTheReason) {
    test::TempDir dir;
    const std::string database = dir.file("banco.db");
    sqlite3* created = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &created), SQLITE_OK);
    sqlite3_close(created);

    struct Case {
        const char* name;
        std::string contents; // empty name for no file at all
        mode_t mode;
        std::string error; // empty: the database opens
    };
    const std::string link = dir.file("uploads.conexao");
    const Case cases[] = {
        {"private file", database + "\n", 0600, ""},
        {"blank lines around", "\n  " + database + "  \n\n", 0400, ""},
        {"group-writable", database, 0620,
         "Arquivo Data Link recusado, pode ser alterado pelo grupo ou por outros usuários: " +
             link},
        {"world-writable", database, 0602,
         "Arquivo Data Link recusado, pode ser alterado pelo grupo ou por outros usuários: " +
             link},
        {"empty", "\n \n", 0600, "Arquivo Data Link sem cadeia de conexão: " + link},
        {"points to another", "FILE NAME=" + link, 0600,
         "Arquivo Data Link aponta para outro arquivo Data Link: " + link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(link);
        test::write_text(link, c.contents);
        ASSERT_EQ(::chmod(link.c_str(), c.mode), 0);
        SqlConnection db;
        std::string error;
        EXPECT_EQ(db.Open("FILE NAME=" + link, "", "", error), c.error.empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(db.Connected(), c.error.empty());
    }
}

TEST(DataLinkTest, NamesThatAreNotPlainFilesAreRefused) {
    test::TempDir dir;
    const std::string missing = dir.file("falta.conexao");
    const std::string folder = dir.path().string();
    const struct {
        std::string connection_string;
        std::string error;
    } cases[] = {
        {"FILE NAME=" + missing, "Arquivo Data Link não encontrado: " + missing},
        {"file name=" + folder, "Arquivo Data Link não é um arquivo comum: " + folder},
        {"FILE NAME=", "Arquivo Data Link não informado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection_string);
        SqlConnection db;
        std::string error;
        EXPECT_FALSE(db.Open(c.connection_string, "", "", error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace qorvex::transports
