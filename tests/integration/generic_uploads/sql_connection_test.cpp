// The database access against real databases: an SQLite file and the test binary's own
// PostgreSQL server, each case run on both where it applies.

#include <filesystem>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "support/postgres_server.h"
#include "support/file_text.h"
#include "support/temp_dir.h"
#include "transports/database/sql_connection.h"

namespace qorvex::transports {
namespace {

using test::PostgresServer;

// An empty database of each kind, and a connection to it.
class SqlConnectionTest : public ::testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        if (GetParam() == DatabaseKind::sqlite) {
            connection_string = dir.file("banco.db");
            create_sqlite(connection_string);
        } else {
            static int databases = 0;
            const std::string name = "conn" + std::to_string(++databases);
            PostgresServer::get().create_database(name, name, "senha");
            connection_string = PostgresServer::get().connection(name, name, "senha");
        }
        std::string error;
        ASSERT_TRUE(db.Open(connection_string, "", "", error)) << error;
        EXPECT_EQ(db.Kind(), GetParam());
    }

    static void create_sqlite(const std::string& path) {
        // SqlConnection never creates a file: the empty database comes from SQLite itself.
        sqlite3* created = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &created,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        sqlite3_close(created);
    }

    void run(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        std::string error;
        ASSERT_TRUE(db.Execute(sql, params, nullptr, nullptr, error)) << sql << ": " << error;
    }

    test::TempDir dir;
    std::string connection_string;
    SqlConnection db;
};

TEST_P(SqlConnectionTest, ValuesTravelApartFromTheStatement) {
    run("CREATE TABLE t (id integer, nome varchar(200), valor double precision, quando "
        "timestamp, nada integer)");
    const std::string hostile = "x'); DROP TABLE t; --";
    std::int64_t affected = 0;
    std::string error;
    ASSERT_TRUE(db.Execute("INSERT INTO t (id, nome, valor, quando, nada) VALUES "
                           "(:ID, :NOME, :VALOR, :QUANDO, :NADA)",
                           {{"ID", std::int64_t{1}},
                            {"NOME", hostile},
                            {"VALOR", 2.5},
                            {"QUANDO", sql_date_time(45306.5)},
                            {"NADA", SqlValue{}}},
                           nullptr, &affected, error))
        << error;
    EXPECT_EQ(affected, 1);
    run("INSERT INTO t (id, nome) VALUES (:ID, 'Relatório de março')", {{"id", std::int64_t{2}}});

    SqlRows rows;
    ASSERT_TRUE(db.Execute("SELECT * FROM t WHERE id >= :ID ORDER BY id", {{"ID", std::int64_t{1}}},
                           &rows, nullptr, error))
        << error;
    ASSERT_EQ(rows.rows.size(), 2U);
    const auto& first = rows.rows[0];
    EXPECT_EQ(std::get<std::int64_t>(first[static_cast<std::size_t>(rows.column("ID"))]), 1);
    EXPECT_EQ(std::get<std::string>(first[static_cast<std::size_t>(rows.column("NOME"))]), hostile);
    EXPECT_EQ(std::get<double>(first[static_cast<std::size_t>(rows.column("VALOR"))]), 2.5);
    EXPECT_EQ(sql_text(first[static_cast<std::size_t>(rows.column("QUANDO"))]),
              "2024-01-15 12:00:00");
    EXPECT_TRUE(sql_is_null(first[static_cast<std::size_t>(rows.column("NADA"))]));
    EXPECT_EQ(sql_text(rows.rows[1][static_cast<std::size_t>(rows.column("nome"))]),
              "Relatório de março");

    ASSERT_TRUE(db.Execute("UPDATE t SET valor = :V", {{"V", 1.0}}, nullptr, &affected, error));
    EXPECT_EQ(affected, 2);
    ASSERT_TRUE(db.Execute("SELECT id FROM t", {}, &rows, nullptr, error, 1));
    EXPECT_EQ(rows.rows.size(), 1U) << "at most the rows asked for";
}

TEST_P(SqlConnectionTest, AFailedStatementLeavesTheConnectionUsable) {
    std::string error;
    SqlRows rows;
    EXPECT_FALSE(db.Execute("SELECT * FROM nao_existe", {}, &rows, nullptr, error));
    EXPECT_NE(error.find("nao_existe"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(db.Execute("SELECT :A", {}, &rows, nullptr, error));
    EXPECT_NE(error.find("Parâmetro sem valor"), std::string::npos) << error;
    EXPECT_TRUE(db.Connected());
    ASSERT_TRUE(db.Execute("SELECT 1 AS um", {}, &rows, nullptr, error)) << error;
    EXPECT_EQ(sql_integer(rows.rows.at(0).at(0)), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlConnectionTest,
                         ::testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         [](const auto& instance) {
                             return instance.param == DatabaseKind::sqlite ? "SQLite"
                                                                           : "PostgreSQL";
                         });

TEST(SqliteConnection, OnlyAnExistingDatabaseFileOpens) {
    test::TempDir dir;
    SqlConnection db;
    std::string error;
    EXPECT_FALSE(db.Open(dir.file("falta.db"), "", "", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("falta.db"))) << "never created";
    test::write_text(dir.file("texto.db"), "isto não é um banco de dados, mas um texto comprido "
                                           "o bastante para ter um cabeçalho inteiro\n");
    error.clear();
    EXPECT_FALSE(db.Open(dir.file("texto.db"), "", "", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(db.Connected());
}

TEST(PostgresConnection, CredentialsFromTheirPlacesLoginsAndLostConnections) {
    PostgresServer& server = PostgresServer::get();
    const std::string user = "quem";
    const std::string password = "p'w\\ host=x@y:/ z";
    server.create_database("credenciais", user, password);
    const std::string port = std::to_string(server.port());
    std::string error;

    for (const std::string& form :
         {"host=127.0.0.1 port=" + port + " dbname=credenciais user=[UserId] password=[Password]",
          "postgresql://[UserId]:[Password]@127.0.0.1:" + port + "/credenciais"}) {
        SqlConnection db;
        EXPECT_TRUE(db.Open(f_PreencheCadeiaConexao(form, user, password), "", "", error))
            << form << ": " << error;
    }
    // The user and password given apart win over the string's.
    SqlConnection db;
    ASSERT_TRUE(db.Open("host=127.0.0.1 port=" + port + " dbname=credenciais user=x password=y",
                        user, password, error))
        << error;
    error.clear();
    SqlConnection refused;
    EXPECT_FALSE(
        refused.Open("host=127.0.0.1 port=" + port + " dbname=credenciais", user, "errada", error));
    EXPECT_NE(error.find("password"), std::string::npos) << error;

    server.stop();
    SqlRows rows;
    EXPECT_FALSE(db.Execute("SELECT 1", {}, &rows, nullptr, error));
    EXPECT_FALSE(db.Connected());
    server.start();
    ASSERT_TRUE(
        db.Open("host=127.0.0.1 port=" + port + " dbname=credenciais", user, password, error))
        << error;
    EXPECT_TRUE(db.Execute("SELECT 1", {}, &rows, nullptr, error)) << error;
}

} // namespace
} // namespace qorvex::transports
