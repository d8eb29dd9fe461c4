// The text side of the database access: which database a connection string names, filling in
// and hiding credentials, plain identifiers, and named parameters turned into numbered ones.

#include <gtest/gtest.h>

#include "transports/database/connection_string.h"
#include "transports/database/sql_parameters.h"
#include "transports/database/sql_value.h"

namespace qorvex::transports {
namespace {

// An equals sign alone does not make a PostgreSQL string: "/data/a=b.db" and
// "file:/data/up.db?mode=rw" stay SQLite. A keyword ahead of the sign does, even with blanks
// around it, and so does a postgres scheme in any case. Empty text counts as SQLite.
TEST(ConnectionString, KindFollowsTheForm) {
    const struct {
        const char* text;
        DatabaseKind kind;
    } cases[] = {
        {"/var/lib/qorvex/uploads.db", DatabaseKind::sqlite},
        {"uploads.db", DatabaseKind::sqlite},
        {"file:/data/up.db?mode=rw", DatabaseKind::sqlite},
        {"/data/a=b.db", DatabaseKind::sqlite},
        {"host=db1 dbname=uploads", DatabaseKind::postgres},
        {"  dbname = uploads", DatabaseKind::postgres},
        {"postgresql://u@db1/uploads", DatabaseKind::postgres},
        {"POSTGRES://db1", DatabaseKind::postgres},
        {"", DatabaseKind::sqlite},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(database_kind(c.text), c.kind) << c.text;
    }
}

TEST(ConnectionString, CredentialsStayOneValueWhateverTheyHold) {
    const std::string user = "ana maria";
    // Holds a quote, a backslash, a blank and text that looks like another setting. Unescaped, "
    // host=evil" would be read as a host of its own.
    const std::string password = "p'w\\ host=evil@x:/";
    const struct {
        const char* text;
        const char* filled;
    } cases[] = {
        {"host=db user=[UserId] password=[Password]",
         "host=db user='ana maria' password='p\\'w\\\\ host=evil@x:/'"},
        {"host=db user='[userid]' password='[PASSWORD]'",
         "host=db user='ana maria' password='p\\'w\\\\ host=evil@x:/'"},
        {"postgresql://[UserId]:[Password]@db/up",
         "postgresql://ana%20maria:p%27w%5C%20host%3Devil%40x%3A%2F@db/up"},
        {"/data/[UserId]/up.db", "/data/ana maria/up.db"},
        {"host=db", "host=db"},
    };
    // A value holding the other place is not filled in again.
    EXPECT_EQ(f_PreencheCadeiaConexao("/d/[UserId]-[Password]", "[Password]", "s"),
              "/d/[Password]-s");
    for (const auto& c : cases) {
        EXPECT_EQ(f_PreencheCadeiaConexao(c.text, user, password), c.filled) << c.text;
    }
}

TEST(ConnectionString, LogFormHidesEveryPassword) {
    // An escaped quote does not end a quoted password, so all of 'se cr\'et' is hidden. In a URI
    // both the part before "@" and the query parameter are masked, while text after "#" is no
    // longer query and stays.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"host=db user=[UserId] password=[Password]", "host=db user='ana' password=****"},
        {"host=db password='se cr\\'et' dbname=up", "host=db password=**** dbname=up"},
        {"host=db PASSWORD = segredo", "host=db PASSWORD = ****"},
        {"postgresql://ana:segredo@db:5432/up?password=outro&sslmode=require",
         "postgresql://ana:****@db:5432/up?password=****&sslmode=require"},
        {"postgresql://[UserId]:[Password]@db/up", "postgresql://ana:****@db/up"},
        {"postgresql://db/up", "postgresql://db/up"},
        {"postgresql://db/up?password=x#password=y", "postgresql://db/up?password=****#password=y"},
        {"postgresql://db?", "postgresql://db?"},
        {"/data/up.db", "/data/up.db"},
    };
    for (const auto& c : cases) {
        // Only the user name is passed in, so a [Password] place can show nothing but asterisks.
        EXPECT_EQ(f_CadeiaConexaoParaLog(c.text, "ana"), c.shown) << c.text;
    }
}

TEST(ConnectionString, OnlyPlainIdentifiersAreTableNames) {
    for (const char* good : {"CUploads", "_t", "uploads_2024", "T"}) {
        EXPECT_TRUE(f_IdentificadorSqlValido(good)) << good;
    }
    for (const char* bad :
         {"", "2t", "CUploads; DROP TABLE x", "a.b", "\"t\"", "t--", "tá", "a b"}) {
        EXPECT_FALSE(f_IdentificadorSqlValido(bad)) << bad;
    }
    // 63 is also the longest identifier PostgreSQL keeps by default before it cuts names short.
    EXPECT_TRUE(f_IdentificadorSqlValido(std::string(63, 'a')));
    EXPECT_FALSE(f_IdentificadorSqlValido(std::string(64, 'a')));
}

TEST(SqlParameters, NamesBecomeNumbersInTheirOrder) {
    // Deliberately listed in another order than the statement uses them, with one entry it never
    // names.
    const std::vector<SqlParam> params = {
        {"ISN", std::int64_t{7}}, {"UPL_STATUS", std::int64_t{1}}, {"unused", std::string("x")}};
    // Numbers follow the first appearance in the statement: UPL_STATUS gets $1 and ISN $2, and the
    // later :UPL_STATUS reuses $1. Names match in any case. Text in quotes or comments is left
    // alone, as is the "::" of a cast.
    const NumberedStatement s =
        number_parameters("UPDATE t SET UPL_STATUS =:upl_status, a = ':ISN', b = \":ISN\" -- :ISN\n"
                          "WHERE ISN = :ISN /* :nada */ AND c = x::text AND d = :UPL_STATUS",
                          params, '$');
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.sql, "UPDATE t SET UPL_STATUS =$1, a = ':ISN', b = \":ISN\" -- :ISN\n"
                     "WHERE ISN = $2 /* :nada */ AND c = x::text AND d = $1");
    // One value per number, in number order, so the unused parameter is dropped and value 1 comes
    // before 7.
    ASSERT_EQ(s.values.size(), 2U);
    EXPECT_EQ(sql_integer(s.values[0]), 1);
    EXPECT_EQ(sql_integer(s.values[1]), 7);
}

TEST(SqlParameters, ANameWithoutValueIsAnError) {
    const NumberedStatement s = number_parameters("SELECT * FROM t WHERE a = :falta", {}, '?');
    EXPECT_FALSE(s.ok);
    // The message must carry the missing name; its wording is left open.
    EXPECT_NE(s.error.find("falta"), std::string::npos);
}

TEST(SqlValue, TextAndNumbersOfEachKind) {
    EXPECT_EQ(sql_text(SqlValue{}), "");
    EXPECT_EQ(sql_text(SqlValue{std::int64_t{-12}}), "-12");
    EXPECT_EQ(sql_text(SqlValue{2.5}), "2.5");
    EXPECT_EQ(sql_integer(SqlValue{std::string(" 42 ")}), 42);
    // A real number converts only if it is whole; 3.5 gives no value instead of being cut to 3.
    EXPECT_EQ(sql_integer(SqlValue{3.0}), 3);
    EXPECT_FALSE(sql_integer(SqlValue{3.5}).has_value());
    EXPECT_FALSE(sql_integer(SqlValue{std::string("x")}).has_value());
    EXPECT_FALSE(sql_integer(SqlValue{}).has_value());
    // Dates are days counted from 1899-12-30 with the time as a fraction: day 45306 is 15 January
    // 2024 and .5 is noon.
    EXPECT_EQ(sql_text(sql_date_time(45306.5)), "2024-01-15 12:00:00");
    SqlRows rows;
    rows.columns = {"isn", "Upl_Assunto"};
    // Column names match in any case and give an index from 0, so -1 and not 0 has to mean absent.
    EXPECT_EQ(rows.column("ISN"), 0);
    EXPECT_EQ(rows.column("UPL_ASSUNTO"), 1);
    EXPECT_EQ(rows.column("nada"), -1);
}

} // namespace
} // namespace qorvex::transports
