// Generic uploads (session kind 2) against real databases, an SQLite file and the binary's own
// PostgreSQL server, with quorvaneld as the network service: rows sent and marked, a missing
// file kept pending, a duplicate marked sent, an empty selection that logs on nowhere, bad table
// names and columns, the database lost in the middle of a pass, and the kind on its timer.

#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/sessions/generic_uploads.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "session_test_kind.h"
#include "support/postgres_server.h"
#include "support/small_tmpfs.h"
#include "transports/database/sql_connection.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using qorvex::test::PostgresServer;
using qorvex::test::read_text;
using qorvex::test::write_text;
using transports::DatabaseKind;
using transports::SqlConnection;
using transports::SqlParam;
using transports::SqlRows;
using transports::SqlValue;

constexpr const char* kSenhaBd = "s3nh@ 'x\\";

// The uploads table as another system would create it.
constexpr const char* kCriaTabela =
    "CREATE TABLE CUploads (ISN integer PRIMARY KEY, UPL_STATUS integer NOT NULL DEFAULT 0, "
    "Upl_CaminhoArquivo varchar(500), Upl_Assunto varchar(200), Upl_UsrOrigem varchar(50), "
    "Upl_UsrDestino varchar(50), Upl_DiretorioDestino varchar(500), "
    "Upl_DirDestObrigatorio integer, Upl_AcaoApos integer, Upl_CaminhoApos varchar(500), "
    "Upl_StrAltApos varchar(50), UPL_DATAENTRADA timestamp, UPL_ISNARQ bigint, "
    "UPL_ULTCODRETORNO integer, UPL_ULTDATAEXECUCAO timestamp)";

struct Row {
    std::int64_t status = -1;
    std::string data_entrada;
    std::string isn_arq;
    std::string codigo;
    std::string execucao;
};

// A controller whose generic uploads read a table CUploads of a fresh database of the kind the
// test names and log on to the shared quorvaneld as ANA.
class GenericUploadsTest : public SessionFixture,
                           public ::testing::WithParamInterface<DatabaseKind> {
protected:
    void SetUp() override {
        kind = GetParam();
        std::string cadeia;
        std::string usuario;
        if (kind == DatabaseKind::sqlite) {
            cadeia = dir.file("uploads.db");
            sqlite3* created = nullptr;
            ASSERT_EQ(sqlite3_open(cadeia.c_str(), &created), SQLITE_OK);
            sqlite3_close(created);
            admin_string = cadeia;
        } else {
            static int databases = 0;
            const std::string name = "upl" + std::to_string(++databases);
            PostgresServer::get().create_database(name, name, kSenhaBd);
            admin_string = PostgresServer::get().connection(name, name, kSenhaBd);
            cadeia = "host=127.0.0.1 port=" + std::to_string(PostgresServer::get().port()) +
                     " dbname=" + name + " user=[UserId] password=[Password]";
            usuario = name;
        }
        std::string error;
        ASSERT_TRUE(db.Open(admin_string, "", "", error)) << error;
        run(kCriaTabela);
        configure([&](t_CfgMonGenerico& cfg) {
            cfg.v_DataBaseNameUploads = cadeia;
            cfg.v_UsuarioBDUploads = usuario;
            cfg.v_SenhaBDUploads = kind == DatabaseKind::sqlite ? "" : kSenhaBd;
            cfg.v_NomeTabUploads = "CUploads";
            cfg.v_NomeCfgQuorvanel = (qorvex::test::shared().work / "cfg-ana" / "api.ini").string();
            cfg.v_ContextoQuorvanelLogon = "ACME";
            cfg.v_UsuarioQuorvanelLogon = "ana";
            cfg.v_SenhaQuorvanelLogon = "senha-ana";
        });
        prefix = kind == DatabaseKind::sqlite ? "lite-" : "pg-";
    }

    void run(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        std::string error;
        ASSERT_TRUE(db.Execute(sql, params, nullptr, nullptr, error)) << sql << ": " << error;
    }

    // A file of its own content (the service refuses the same name and content twice).
    std::string file(const std::string& name) {
        const std::string path = dir.file(prefix + name);
        std::random_device random;
        write_text(path, name + " " + std::to_string(random()) + std::to_string(random()));
        return path;
    }

    void insert(std::int64_t isn, const std::string& path, int acao = 0,
                const std::string& caminho = "", SqlValue data_entrada = {},
                SqlValue isn_arq = {}) {
        run("INSERT INTO CUploads (ISN, UPL_STATUS, Upl_CaminhoArquivo, Upl_Assunto, "
            "Upl_UsrOrigem, Upl_UsrDestino, Upl_DiretorioDestino, Upl_DirDestObrigatorio, "
            "Upl_AcaoApos, Upl_CaminhoApos, Upl_StrAltApos, UPL_DATAENTRADA, UPL_ISNARQ) VALUES "
            "(:ISN, 0, :ARQ, :ASSUNTO, '', 'BETA', '/pasta/beta', 1, :ACAO, :CAMINHO, '', :DATA, "
            ":ISNARQ)",
            {{"ISN", isn},
             {"ARQ", path},
             {"ASSUNTO", "assunto " + std::to_string(isn)},
             {"ACAO", std::int64_t{acao}},
             {"CAMINHO", caminho},
             {"DATA", data_entrada},
             {"ISNARQ", isn_arq}});
    }

    Row row(std::int64_t isn) {
        SqlRows rows;
        std::string error;
        EXPECT_TRUE(db.Execute("SELECT * FROM CUploads WHERE ISN = :ISN", {{"ISN", isn}}, &rows,
                               nullptr, error))
            << error;
        Row r;
        if (rows.rows.size() != 1) {
            return r;
        }
        const auto& v = rows.rows[0];
        auto at = [&](const char* c) { return v[static_cast<std::size_t>(rows.column(c))]; };
        r.status = transports::sql_integer(at("UPL_STATUS")).value_or(-1);
        r.data_entrada = transports::sql_text(at("UPL_DATAENTRADA"));
        r.isn_arq = transports::sql_text(at("UPL_ISNARQ"));
        r.codigo = transports::sql_text(at("UPL_ULTCODRETORNO"));
        r.execucao = transports::sql_text(at("UPL_ULTDATAEXECUCAO"));
        return r;
    }

    void activate() {
        TTratUploadsGenericos sessao(*controller);
        sessao.p_TrataSessao();
    }

    std::string events() const { return read_text(activity.data_folder + "Eventos2.log"); }
    std::string errors() const { return read_text(activity.data_folder + "Erros.log"); }
    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    DatabaseKind kind = DatabaseKind::sqlite;
    std::string admin_string;
    std::string prefix;
    SqlConnection db;
};

TEST_P(GenericUploadsTest, RowsAreSentMissingFilesWaitAndDuplicatesCountAsSent) {
    const std::string enviado = file("enviado.txt");
    const std::string repetido = file("repetido.txt");
    const std::string falta = dir.file(prefix + "falta.txt");
    insert(1, enviado, auMove, dir.file("enviados"));
    insert(2, falta);
    // Already sent by another way: the service answers 82.
    quorvanel::TCustomQuorvanelApi ana;
    ASSERT_EQ(qorvex::test::logon(ana, "ana"), rc::ok);
    ASSERT_EQ(ana.f_AdicionaArquivo(repetido, "x", "", "BETA", 0, "", "", false, false, 0, 0),
              rc::ok);
    insert(3, repetido, 0, "", transports::sql_date_time(43831.5), std::int64_t{777});
    // A row naming a link to a file only the agent may read: never sent, never moved.
    const std::string segredo = dir.file("segredo");
    write_text(segredo, "segredo");
    const std::string link = dir.file(prefix + "link.txt");
    fs::create_symlink(segredo, link);
    insert(4, link, auMove, dir.file("enviados"));

    activate();

    const Row sent = row(1);
    EXPECT_EQ(sent.status, 1);
    EXPECT_EQ(sent.codigo, "0");
    EXPECT_FALSE(sent.data_entrada.empty());
    EXPECT_FALSE(sent.execucao.empty());
    EXPECT_TRUE(fs::exists(dir.file("enviados/" + prefix + "enviado.txt")))
        << "the row's after-operation moved it";
    // BETA receives it, with the row's description.
    quorvanel::TCustomQuorvanelApi beta;
    ASSERT_EQ(qorvex::test::logon(beta, "beta"), rc::ok);
    fs::create_directories(dir.file("beta"));
    ASSERT_EQ(beta.f_ObtemArquivo(std::stoll(sent.isn_arq), dir.file("beta")), rc::ok);
    EXPECT_EQ(read_text(dir.file("beta/" + prefix + "enviado.txt")),
              read_text(dir.file("enviados/" + prefix + "enviado.txt")));
    EXPECT_EQ(beta.Descricao, "assunto 1");

    const Row missing = row(2);
    EXPECT_EQ(missing.status, 0) << "stays pending";
    EXPECT_EQ(missing.codigo, "5");
    EXPECT_FALSE(missing.execucao.empty());
    EXPECT_TRUE(missing.data_entrada.empty());

    const Row duplicate = row(3);
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_EQ(duplicate.codigo, "82");
    EXPECT_EQ(duplicate.isn_arq, "777") << "key left as it was";
    EXPECT_EQ(duplicate.data_entrada.substr(0, 19), "2020-01-01 12:00:00") << "entry date too";

    EXPECT_EQ(row(4).status, 0);
    EXPECT_EQ(row(4).codigo, "5");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(segredo), "segredo");
    EXPECT_TRUE(has(errors(), "!!! Recusado: não é um arquivo comum (link simbólico, pasta ou "
                              "dispositivo) ou foi trocado após a listagem: " +
                                  link))
        << errors();

    const std::string log = events();
    EXPECT_TRUE(has(log, ">>> Abrindo sessão Quorvanel <<<"));
    EXPECT_TRUE(has(log, "--> Incluir Arquivo:" + enviado + " Origem: Destino:BETA"));
    // The duplicate holds the very bytes: delivered before, so sent, not an error.
    EXPECT_TRUE(has(log, "* 2 UploadGen incluídos *")) << log;
    EXPECT_TRUE(has(log, "* 1 UploadGen não incluídos por erros *")) << log;
    EXPECT_TRUE(has(log, "==> Envio OK: " + enviado + ".")) << log;
    EXPECT_TRUE(has(log, "==> Envio OK: " + repetido + ". Arquivo " + repetido +
                             " já estava no Quorvanel (mesmo nome e conteúdo): entregue "
                             "anteriormente."))
        << log;
    EXPECT_TRUE(has(errors(), "!!! Arquivo \"" + falta +
                                  "\" nao encontrado para ser transmitido ao Quorvanel."));
    EXPECT_FALSE(has(errors(), "!!! Erro inclusao de arquivos: ")) << errors();
    if (kind == DatabaseKind::postgres) {
        EXPECT_TRUE(has(log, "password=****\"..."));
    }
    EXPECT_FALSE(has(log + errors(), "s3nh@")) << "the password is never logged";

    // The next activation tries the pending row again.
    write_text(falta, "chegou");
    activate();
    EXPECT_EQ(row(2).status, 1);
    EXPECT_EQ(row(2).codigo, "0");
}

TEST_P(GenericUploadsTest, AnEmptySelectionLogsOnNowhere) {
    insert(1, file("feito.txt"));
    run("UPDATE CUploads SET UPL_STATUS = 1");
    // A logon would fail loudly with this configuration.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_NomeCfgQuorvanel = "/nao/existe/api.ini"; });

    activate();

    EXPECT_FALSE(has(events(), "Abrindo sessão"));
    EXPECT_TRUE(has(events(), "Não houve inclusão de UploadGen."));
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, GenericUploadsTest,
                         ::testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         [](const auto& instance) {
                             return instance.param == DatabaseKind::sqlite ? "SQLite"
                                                                           : "PostgreSQL";
                         });

class GenericUploadsSqliteTest : public GenericUploadsTest {};

TEST_P(GenericUploadsSqliteTest, BadTableNamesAndColumnsAreOneClearLineAndNoStatement) {
    insert(1, file("a.txt"));
    configure([](t_CfgMonGenerico& cfg) {
        cfg.v_NomeTabUploads = "CUploads WHERE 1=0; DROP TABLE CUploads; --";
    });
    activate();
    EXPECT_TRUE(has(errors(), "!!! Nome inválido para a tabela de uploads: \"CUploads WHERE"));
    EXPECT_EQ(row(1).status, 0) << "the table is untouched";

    run("CREATE TABLE Velha (ISN integer, UPL_STATUS integer, Upl_CaminhoArquivo text)");
    run("INSERT INTO Velha VALUES (1, 0, '/x')");
    configure([](t_CfgMonGenerico& cfg) { cfg.v_NomeTabUploads = "Velha"; });
    fs::remove(activity.data_folder + "Erros.log");
    activate();
    const std::string text = errors();
    EXPECT_TRUE(has(text, "!!! Erro ao selecionar registros da tabela de uploads:colunas "
                          "ausentes: Upl_Assunto, Upl_UsrOrigem"));
    EXPECT_EQ(text.find("!!!"), text.rfind("!!!")) << "one line: " << text;
    EXPECT_FALSE(has(events(), "Abrindo sessão"));
}

TEST_P(GenericUploadsSqliteTest, TheKindRunsOnItsTimerInsideTheAgent) {
    configure([](t_CfgMonGenerico& cfg) { cfg.v_JanelasAtivacao.fill(sempre_aberta()); });
    controller->set_session_thread_factory({});
    insert(1, file("timer.txt"));
    controller->v_UltimaAtivacao(2) = 0;

    run_check(2);

    EXPECT_EQ(row(1).status, 1);
    EXPECT_GT(controller->v_UltimaAtivacaoUploadsGenericos, 0);
}

// The event log on a device that fills up: a sent file keeps its row pending and stays in its
// folder until its "Envio OK" line is on the disk; once space returns the next activation finds it
// delivered, marks the row and moves the file with its line, none of them torn.
TEST_P(GenericUploadsSqliteTest, AFullLogDeviceKeepsTheFilesUntilTheirLineIsWritten) {
    QORVEX_SMALL_LOG_TMPFS(logs, dir.file("logs"));
    const std::string log = logs.folder() + "/Eventos2.log";
    configure([&log](t_CfgMonGenerico& cfg) { cfg.v_ArqRelat[2] = log; });
    std::vector<std::string> files;
    for (int i = 1; i <= 3; ++i) {
        files.push_back(file("retido" + std::to_string(i) + ".txt"));
        insert(i, files.back(), auMove, dir.file("enviados"));
    }
    logs.fill_behind(log);
    activate();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(fs::exists(files[static_cast<std::size_t>(i - 1)])) << "moved without its line";
        EXPECT_EQ(row(i).status, 0);
    }

    logs.release();
    activate();
    const std::string text = read_text(log);
    for (int i = 1; i <= 3; ++i) {
        const std::string& sent = files[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(row(i).status, 1);
        EXPECT_TRUE(fs::exists(dir.file("enviados/" + fs::path(sent).filename().string())));
        EXPECT_TRUE(has(text, "==> Envio OK: " + sent + ". ")) << text;
    }
    EXPECT_EQ(qorvex::test::torn_line(text), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, GenericUploadsSqliteTest,
                         ::testing::Values(DatabaseKind::sqlite),
                         [](const auto&) { return "SQLite"; });

// Stops the database right after the first file went out, before its row is updated.
class TTratPerdeBanco : public TTratUploadsGenericos {
public:
    using TTratUploadsGenericos::TTratUploadsGenericos;
    int f_IncluiArquivoGenerico(quorvanel::TCustomQuorvanelApi& api,
                                const t_RegIncluiArquivo& reg) override {
        const int code = TTratUploadsGenericos::f_IncluiArquivoGenerico(api, reg);
        if (sent++ == 0) {
            PostgresServer::get().stop();
        }
        return code;
    }
    int sent = 0;
};

class GenericUploadsPostgresTest : public GenericUploadsTest {};

TEST_P(GenericUploadsPostgresTest, ALostDatabaseEndsThePassAndTheNextActivationReconnects) {
    insert(1, file("primeiro.txt"));
    insert(2, file("segundo.txt"));
    db.Close();
    {
        TTratPerdeBanco sessao(*controller);
        sessao.p_TrataSessao();
        EXPECT_EQ(sessao.sent, 1) << "the pass ended at the failed update";
        EXPECT_TRUE(sessao.v_ErroBd);
    }
    EXPECT_TRUE(has(errors(), "!!! Erro ao atualizar tabela de uploads:"));

    PostgresServer::get().start();
    std::string error;
    ASSERT_TRUE(db.Open(admin_string, "", "", error)) << error;
    EXPECT_EQ(row(1).status, 0) << "its update was lost with the database";
    activate();
    // The first file reached the service before: it comes back as a duplicate and counts as sent.
    EXPECT_EQ(row(1).status, 1);
    EXPECT_EQ(row(1).codigo, "82");
    EXPECT_EQ(row(2).status, 1);
    EXPECT_EQ(row(2).codigo, "0");

    // A refused login: one error line with the string's password hidden, nothing selected.
    configure([](t_CfgMonGenerico& cfg) { cfg.v_SenhaBDUploads = "errada"; });
    fs::remove(activity.data_folder + "Erros.log");
    fs::remove(activity.data_folder + "Eventos2.log");
    activate();
    const std::string text = errors();
    EXPECT_TRUE(has(text, "!!! Erro Banco de Dados host=127.0.0.1 port=")) << text;
    EXPECT_TRUE(has(text, "password=****:")) << text;
    EXPECT_FALSE(has(text + events(), "errada"));
    EXPECT_FALSE(has(events(), "UploadGen")) << "the activation ended at the connection";
}

INSTANTIATE_TEST_SUITE_P(Backends, GenericUploadsPostgresTest,
                         ::testing::Values(DatabaseKind::postgres),
                         [](const auto&) { return "PostgreSQL"; });

} // namespace
} // namespace qorvex::agent::test
