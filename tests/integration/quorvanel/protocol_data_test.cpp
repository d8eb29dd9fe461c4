// Protocol data up to its documented limit travels with an upload, through the control and
// the service, and is stored whole.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "quorvanel/digest.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "raw_client.h"
#include "server/pg_db.h"
#include "server/sqlite_db.h"
#include "server_fixture.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace rc = quorvanel::rc;

// Reads the stored value straight from the metadata store, not through the service: PostgreSQL
// when store_database names a database for this folder, the SQLite file otherwise. An isn without
// a row gives "(no row)", which cannot equal text that starts with "[Protocolo]".
std::string stored_protocol_data(std::int64_t isn) {
    const auto data = shared().work / "data";
    if (const std::string database = store_database(data); !database.empty()) {
        server::PgConnection pg(database);
        auto rows = pg.run("SELECT protocol_data FROM files WHERE isn = $1", {isn});
        return rows.size() == 1 ? rows.text(0, 0) : std::string("(no row)");
    }
    server::Database db((data / "quorvanel.db").string());
    server::Statement st(db, "SELECT protocol_data FROM files WHERE isn = ?1");
    st.bind(1, isn);
    return st.step() == SQLITE_ROW ? st.text(0) : std::string("(no row)");
}

// Lines as a filled template gives them, cut to size bytes.
std::string protocol_text(std::size_t size) {
    // These three lines take 31 bytes, so the first added key is Campo31. The quotes, the
    // non-ASCII letters and the literal backslash before n would show up if a layer on the way
    // escaped or re-encoded the text.
    std::string text = "[Protocolo]\nGabarito=7\n[Dados]\n";
    while (text.size() < size) {
        text += "Campo" + std::to_string(text.size()) + "=valor \"com\" ção\\n\n";
    }
    // The cut counts bytes and may fall inside a line or a multi-byte character, so the data has
    // to be carried as bytes.
    text.resize(size);
    return text;
}

TEST(QuorvanelProtocolData, UpToSixtyFourKiBIsStoredWholeAndOneByteMoreIsRefused) {
    TempDir dir;
    quorvanel::TQuorvanelAPIX ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    write_file(dir.file("nota.txt"), "conteudo");
    for (std::size_t size : {std::size_t{100}, quorvanel::max_protocol_data_bytes}) {
        SCOPED_TRACE(size);
        std::string data = protocol_text(size);
        write_file(dir.file("protocolo.ini"), data);
        // The content changes with size, so the second round does not send the same file again.
        write_file(dir.file("nota.txt"), "conteudo " + std::to_string(size));
        ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("nota.txt"), "", "", "beta", 7,
                                        dir.file("protocolo.ini"), "", false, false, 0, 0),
                  rc::ok);
        EXPECT_EQ(stored_protocol_data(ana.IsnArquivo), data);
    }

    std::string over = protocol_text(quorvanel::max_protocol_data_bytes + 1);
    write_file(dir.file("protocolo.ini"), over);
    EXPECT_EQ(ana.f_AdicionaArquivo(dir.file("nota.txt"), "", "", "beta", 7,
                                    dir.file("protocolo.ini"), "", false, false, 0, 0),
              rc::bad_parameter);

    // The service holds the limit itself, for a client that does not.
    RawClient raw;
    auto logon_answer = raw.exchange(
        post("/v1/session", R"({"context":"ACME","user":"ana","password":"senha-ana"})"));
    ASSERT_EQ(logon_answer.first, rc::ok);
    std::string token = quorvanel::parse_json(logon_answer.second)["token"];
    quorvanel::UploadMeta m;
    m.name = "acima.txt";
    m.destination = "BETA";
    // Size, digest and Content-Length all agree with the body "abc", which leaves the protocol
    // data as the reason for the refusal.
    m.size = m.plain_size = 3;
    m.sha256 = quorvanel::sha256_hex("abc");
    m.protocol_code = 7;
    // Protocol data travels base64-encoded in a request header: at a limit of 64 KiB, one byte
    // more is 65537 bytes, or 87384 characters.
    std::string head = "POST /v1/files HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                       "\r\nQuorvanel-Meta: " + quorvanel::base64_encode(to_json(m).dump()) +
                       "\r\nQuorvanel-Protocol-Data: " + quorvanel::base64_encode(over) +
                       "\r\nContent-Length: 3\r\n\r\n";
    EXPECT_EQ(raw.exchange(head + "abc").first, rc::bad_parameter);
}

} // namespace
} // namespace qorvex::test
