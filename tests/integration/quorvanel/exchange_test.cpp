/*
 * Logs controls on as several users against a running server and checks how files pass between
 * them, from listing and receipts to ciphering and trust. What a call found stays in fields of the
 * control, so a check on a field refers to the last call that filled it. The usual path is to
 * write a local file, send it, and use the ISN it got to list, receive or remove it as another
 * user. A listing hands over one file per call, and IdConsulta goes back to 0 before a new one.
 */
#include <filesystem>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/quorvanel_logon.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "shared/ini.h"
#include "shared/xml/xml_element.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
namespace rc = quorvanel::rc;
using quorvanel::TCustomQuorvanelApi;

// Lists with the filters the download session uses by default: files for destination (any
// when empty) not yet received by the logged-on user, any date.
int list(TCustomQuorvanelApi& api, const std::string& destination, const std::string& mask = "*.*",
         std::int64_t isn = 0, int receipts = 0, bool purged = false) {
    // A purged listing passes 0 in place of the 2 that asks for files not yet received. An isn
    // other than 0 narrows the listing to that one file.
    return api.f_ConsultaArquivos(destination, "", mask, 0, purged ? 0 : 2, 6, 0, 0, false, 0,
                                  purged, 0, "", 0, 0, 6, false, receipts, false, isn, 0);
}

// Collects the names of a whole listing, one call per file. The fields of api keep the last file
// listed, and some callers run this just to read them.
std::vector<std::string> all_names(TCustomQuorvanelApi& api, const std::string& destination,
                                   const std::string& mask = "*.*", int receipts = 0,
                                   bool purged = false) {
    std::vector<std::string> names;
    api.IdConsulta = 0;
    // Any code but ok ends the loop, so an error gives the same empty or shortened list as the end
    // of the data.
    while (list(api, destination, mask, 0, receipts, purged) == rc::ok) {
        names.push_back(api.NomeArquivo);
        if (!api.Continua) {
            break;
        }
    }
    return names;
}

// Returns the ISN of the stored file, or 0 when the send failed, also when that failure was the
// expected one. A wrong code marks the test as failed but lets it run on, so callers that depend
// on the ISN check it.
std::int64_t send(TCustomQuorvanelApi& api, const std::string& path, const std::string& to,
                  int expected = rc::ok, bool confirm = false) {
    int code = api.f_AdicionaArquivo(path, "desc", "", to, 0, "", "", false, confirm, 0, 0);
    EXPECT_EQ(code, expected) << api.UltimaMsgErroTransacao << " " << api.UltimaMsgErroTcp;
    return code == rc::ok ? api.IsnArquivo : 0;
}

TEST(QuorvanelExchange, TwoUsersExchangeFilesBothWays) {
    TempDir dir;
    std::string content = random_content(300000, 1);
    write_file(dir.file("pedido.xml"), content);
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok) << ana.UltimaMsgErroTcp;
    EXPECT_EQ(ana.cfgServidor, "127.0.0.1");
    auto isn = send(ana, dir.file("pedido.xml"), "beta");
    ASSERT_GT(isn, 0);

    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    beta.IdConsulta = 0;
    ASSERT_EQ(list(beta, "BETA"), rc::ok);
    EXPECT_EQ(beta.IsnArquivo, isn);
    EXPECT_EQ(beta.NomeArquivo, "pedido.xml");
    EXPECT_EQ(beta.UsuarioOrigem, "ANA");
    EXPECT_EQ(beta.TamanhoTotal, 300000);
    EXPECT_EQ(beta.TipoExclusao, 0);
    EXPECT_FALSE(beta.Continua);
    // IdConsulta is not reset here, so this call goes on after the only file and finds the end.
    EXPECT_EQ(list(beta, "BETA"), rc::no_data);

    std::vector<std::string> events;
    beta.OnProgressMessage = [&](quorvanel::TQuorvanelAPIX&, const std::string& m) {
        events.push_back(m);
    };
    fs::create_directories(dir.path() / "in");
    ASSERT_EQ(beta.f_ObtemArquivo(isn, dir.file("in")), rc::ok) << beta.UltimaMsgErroTransacao;
    EXPECT_EQ(beta.CaminhoSaida, (dir.path() / "in" / "pedido.xml").string());
    EXPECT_EQ(beta.Tamanho64, 300000);
    EXPECT_EQ(read_file(beta.CaminhoSaida), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "in"), {}), 1)
        << "no temporary file is left beside it";
    ASSERT_FALSE(events.empty());
    for (const char* line :
         {"Tr=Download", "ServerIP=127.0.0.1", "Contexto=ACME", "UsrLogon=BETA", "Op=Finalizado"}) {
        EXPECT_NE(events.back().find(line), std::string::npos) << line << " in " << events.back();
    }
    EXPECT_NE(events.back().find("ISN=" + std::to_string(isn)), std::string::npos);

    // Received: no longer "not yet received", still there for "any".
    EXPECT_TRUE(all_names(beta, "BETA").empty());
    beta.IdConsulta = 0;
    ASSERT_EQ(beta.f_ConsultaArquivos("BETA", "", "*.*", 0, 1, 6, 0, 0, false, 0, false, 0, "", 0,
                                      0, 6, false, 0, false, 0, 0),
              rc::ok);
    EXPECT_TRUE(beta.JaRecebido);

    // And back.
    write_file(dir.file("resposta.txt"), "ok");
    auto back = send(beta, dir.file("resposta.txt"), "ana");
    ana.IdConsulta = 0;
    ASSERT_EQ(list(ana, ""), rc::ok);
    EXPECT_EQ(ana.IsnArquivo, back);
    fs::create_directories(dir.path() / "ana");
    ASSERT_EQ(ana.f_ObtemArquivo(back, dir.file("ana")), rc::ok);
    EXPECT_EQ(read_file(ana.CaminhoSaida), "ok");

    EXPECT_EQ(beta.f_CadastroUsuario(0, "ana"), rc::ok);
    EXPECT_EQ(beta.NomeUser, "Nome ana");
    EXPECT_EQ(beta.f_CadastroUsuario(0, "ninguem"), rc::user_not_found);
}

// A task's description of thousands of accented letters: the service keeps its first 1024 bytes,
// cut between letters, and the file still goes.
TEST(QuorvanelExchange, ALongDescriptionIsStoredCutBetweenLetters) {
    TempDir dir;
    write_file(dir.file("longa.txt"), "x");
    // One byte first, then two for each ç in UTF-8: 12021 bytes in all. Byte 1024 is therefore the
    // first half of a ç, and the cut falls back to 1023 bytes, the a and 511 whole letters.
    std::string description = "a";
    for (int i = 0; i < 6010; ++i) {
        description += "ç";
    }
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(ana.f_AdicionaArquivo(dir.file("longa.txt"), description, "", "beta", 0, "", "",
                                    false, false, 0, 0),
              rc::ok)
        << ana.UltimaMsgErroTransacao << " " << ana.UltimaMsgErroTcp;
    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    beta.IdConsulta = 0;
    ASSERT_EQ(list(beta, "BETA", "longa.txt"), rc::ok);
    EXPECT_EQ(beta.Descricao, description.substr(0, 1023));
}

TEST(QuorvanelExchange, VisibilityListingFiltersAndPaging) {
    TempDir dir;
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    // n0 to n4 go to FIN, n5 and n6 to CARLA. With other.txt, BETA sees 5 + 1 = 6 files and CARLA
    // 2.
    for (int i = 0; i < 7; ++i) {
        write_file(dir.file("n" + std::to_string(i) + ".xml"), "x" + std::to_string(i));
        send(ana, dir.file("n" + std::to_string(i) + ".xml"), i < 5 ? "FIN" : "CARLA");
    }
    write_file(dir.file("other.txt"), "o");
    auto other = send(ana, dir.file("other.txt"), "beta");

    TCustomQuorvanelApi beta, carla;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    ASSERT_EQ(logon(carla, "carla"), rc::ok);
    EXPECT_EQ(all_names(beta, "").size(), 6u) << "five for the group, one for BETA";
    // The mask is in upper case and the names in lower case: matching ignores case, and the
    // question mark stands for one character.
    EXPECT_EQ(all_names(beta, "FIN", "n?.XML").size(), 5u);
    EXPECT_EQ(all_names(beta, "", "*.txt"), std::vector<std::string>{"other.txt"});
    EXPECT_EQ(all_names(carla, "").size(), 2u);
    EXPECT_TRUE(all_names(carla, "FIN").empty()) << "CARLA is not in FIN";
    beta.IdConsulta = 0;
    ASSERT_EQ(list(beta, "", "*.*", other), rc::ok);
    EXPECT_EQ(beta.NomeArquivo, "other.txt");
    EXPECT_FALSE(beta.Continua);

    // Someone else's file: listed to nobody else, refused to them by ISN.
    EXPECT_EQ(carla.f_ObtemArquivo(other, dir.file("")), rc::not_addressed);
    EXPECT_EQ(carla.f_RemoveArquivo(other), rc::not_addressed);
    TCustomQuorvanelApi zeca;
    ASSERT_EQ(logon(zeca, "zeca", "OUTRO"), rc::ok);
    // The context is told apart from the address: ZECA gets other_context for a file that exists
    // elsewhere, and file_not_found for an ISN that no file has.
    EXPECT_EQ(zeca.f_ObtemArquivo(other, dir.file("")), rc::other_context);
    EXPECT_EQ(zeca.f_ObtemArquivo(999999, dir.file("")), rc::file_not_found);

    // Count only, and a bad filter value.
    beta.IdConsulta = 0;
    ASSERT_EQ(beta.f_ConsultaArquivos("", "", "*.xml", 0, 0, 6, 0, 0, false, 0, false, 0, "", 0, 0,
                                      6, false, 0, true, 0, 0),
              rc::ok);
    EXPECT_EQ(beta.QtdArquivos, 5);
    beta.IdConsulta = 0;
    EXPECT_EQ(beta.f_ConsultaArquivos("", "", "", 9, 0, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                      false, 0, false, 0, 0),
              rc::bad_query);
}

TEST(QuorvanelExchange, DuplicatesRemovalAndPurgedFiles) {
    TempDir dir;
    TCustomQuorvanelApi ana, beta;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    write_file(dir.file("a.txt"), "um");
    auto first = send(ana, dir.file("a.txt"), "beta");
    // Destination, name and content together make a duplicate, and the case of the destination
    // does not count. The same file for carla, and new content under the same name for beta, are
    // both taken.
    send(ana, dir.file("a.txt"), "BETA", rc::duplicate);
    send(ana, dir.file("a.txt"), "carla");
    write_file(dir.file("a.txt"), "dois");
    auto second = send(ana, dir.file("a.txt"), "beta");
    ASSERT_GT(second, first);

    ASSERT_EQ(beta.f_RemoveArquivo(first), rc::ok);
    // A removed file is still known to the server: asking again answers purged, not
    // file_not_found.
    EXPECT_EQ(beta.f_RemoveArquivo(first), rc::purged);
    EXPECT_EQ(all_names(beta, "BETA").size(), 1u);
    auto purged = all_names(beta, "BETA", "*.*", 0, true);
    EXPECT_EQ(purged, std::vector<std::string>{"a.txt"});
    // Read from the file all_names listed last; a file not removed has 0 here, as in the first
    // test.
    EXPECT_EQ(beta.TipoExclusao, 1);
    EXPECT_EQ(beta.f_ObtemArquivo(first, dir.file("")), rc::purged);
    fs::create_directories(dir.path() / "x");
    // Lets a removed file be received. Its content is still the um of the first send, although
    // a.txt has since been sent with dois.
    beta.ReceberArquivoEmExpurgo = true;
    ASSERT_EQ(beta.f_ObtemArquivo(first, dir.file("x")), rc::ok);
    EXPECT_EQ(read_file(beta.CaminhoSaida), "um");

    // Removed, the same name and content may be sent again.
    write_file(dir.file("a.txt"), "um");
    send(ana, dir.file("a.txt"), "beta");

    // A local file of the same name is never overwritten.
    beta.ReceberArquivoEmExpurgo = false;
    // This file is also named a.txt, and x already holds the one received above; the refusal
    // leaves that content as it was and no partial file beside it.
    EXPECT_EQ(beta.f_ObtemArquivo(second, dir.file("x")), rc::local_exists);
    EXPECT_EQ(read_file(dir.file("x/a.txt")), "um");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "x"), {}), 1);

    // The sender may take back what it sent; nobody else who neither sent nor receives it may.
    write_file(dir.file("b.txt"), "tres");
    auto withdrawn = send(ana, dir.file("b.txt"), "beta");
    TCustomQuorvanelApi carla;
    ASSERT_EQ(logon(carla, "carla"), rc::ok);
    EXPECT_EQ(carla.f_RemoveArquivo(withdrawn), rc::not_addressed);
    ASSERT_EQ(ana.f_RemoveArquivo(withdrawn), rc::ok);
    EXPECT_EQ(beta.f_ObtemArquivo(withdrawn, dir.file("")), rc::purged);
}

TEST(QuorvanelExchange, ReceiptsAreSentBackOnDelivery) {
    TempDir dir;
    TCustomQuorvanelApi ana, beta;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    write_file(dir.file("conf.txt"), "confirme");
    auto isn = send(ana, dir.file("conf.txt"), "beta", rc::ok, true);
    // The last two arguments are the kind of receipt and the ISN it answers: both or neither. This
    // file was already sent to beta, yet the answer is about the arguments, so they are checked
    // before duplicates.
    EXPECT_EQ(ana.f_AdicionaArquivo(dir.file("conf.txt"), "", "", "beta", 0, "", "", false, false,
                                    0, isn),
              rc::related_without_receipt);
    EXPECT_EQ(
        ana.f_AdicionaArquivo(dir.file("conf.txt"), "", "", "beta", 0, "", "", false, false, 1, 0),
        rc::receipt_without_related);
    // A receipt may only name a file its sender can see.
    EXPECT_EQ(ana.f_AdicionaArquivo(dir.file("conf.txt"), "", "", "beta", 0, "", "", false, false,
                                    1, isn),
              rc::not_addressed);
    TCustomQuorvanelApi zeca;
    ASSERT_EQ(logon(zeca, "zeca", "OUTRO"), rc::ok);
    EXPECT_EQ(zeca.f_AdicionaArquivo(dir.file("conf.txt"), "", "", "zeca", 0, "", "", false, false,
                                     1, isn),
              rc::other_context);

    EXPECT_TRUE(all_names(ana, "", "*.*", 1).empty());
    // Receives without marking the file as received, so no receipt goes out; the second reception,
    // with the flag cleared, is the one that sends it.
    beta.NaoMarcarComoRecebido = true;
    fs::create_directories(dir.path() / "1");
    ASSERT_EQ(beta.f_ObtemArquivo(isn, dir.file("1")), rc::ok);
    EXPECT_TRUE(all_names(ana, "", "*.*", 1).empty()) << "not marked, no receipt";
    // A folder of its own, since conf.txt in the first one would make the second reception fail
    // with local_exists.
    fs::create_directories(dir.path() / "2");
    beta.NaoMarcarComoRecebido = false;
    ASSERT_EQ(beta.f_ObtemArquivo(isn, dir.file("2")), rc::ok);
    // The receipt is a file from BETA to ANA, named after the original with .rec added; its
    // related ISN points back to the file sent.
    auto receipts = all_names(ana, "", "*.*", 1);
    ASSERT_EQ(receipts, std::vector<std::string>{"conf.txt.rec"});
    EXPECT_EQ(ana.IsnRelacionado, isn);
    EXPECT_EQ(ana.CategoriaRecibo, 1);
    EXPECT_EQ(ana.UsuarioOrigem, "BETA");
    EXPECT_TRUE(all_names(ana, "", "*.*", 2).empty()) << "nothing but the receipt for ANA";
}

TEST(QuorvanelExchange, ProtocolTemplatesAndFiles) {
    TempDir dir;
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ASSERT_EQ(ana.f_ObtemListaGabaritosProtocolos(), rc::ok);
    EXPECT_NE(ana.XmlLista.find("<Gabarito CodProtocolo=\"7\" Descricao=\"Notas fiscais\"/>"),
              std::string::npos);
    EXPECT_NE(ana.XmlLista.find("Descricao=\"Doze &amp; &lt;outros&gt;\""), std::string::npos);
    EXPECT_EQ(ana.f_SolicitaGabaritoPorCodigo(12), "Tipo=doze\n");
    EXPECT_EQ(ana.f_SolicitaGabaritoPorCodigo(99), "");

    write_file(dir.file("nf.xml"), "<nf/>");
    // With 1 here the template follows from the pair of origin and destination, and ANA with BETA
    // leads to 7. The method returns the path of a file it wrote, which the caller deletes;
    // success is told by CodErroAux, not by the path.
    auto by_rule = ana.f_GeraArquivoProtocolo(dir.file("nf.xml"), "nota", "", "BETA", 1, 0, false,
                                              "Tarefa=T1\nIgnorada");
    ASSERT_EQ(ana.CodErroAux, rc::ok) << ana.UltimaMsgErroCritico;
    std::string text = read_file(by_rule);
    EXPECT_NE(text.find("[Protocolo]\r\nGabarito=7\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Nota=nf.xml\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Quem=ANA para BETA\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tarefa=T1\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Injetada]"), std::string::npos);

    // isn holds the result code of the call here, not the number of the file, hence the comparison
    // with ok.
    auto isn = ana.f_AdicionaArquivo(dir.file("nf.xml"), "nota", "", "BETA", 7, by_rule, "", false,
                                     false, 0, 0);
    EXPECT_EQ(isn, rc::ok);
    fs::remove(by_rule);
    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    all_names(beta, "", "nf.xml");
    EXPECT_EQ(beta.CodProtocolo, 7);

    ana.f_GeraArquivoProtocolo(dir.file("nf.xml"), "", "", "CARLA", 1, 0, false, "");
    EXPECT_EQ(ana.CodErroAux, rc::template_not_found) << "no rule for ANA x CARLA";
    // With 2 the code passed next is used as it is, so no rule for ANA and CARLA is needed.
    auto by_code =
        ana.f_GeraArquivoProtocolo(dir.file("nf.xml"), "", "", "CARLA", 2, 12, false, "");
    EXPECT_EQ(ana.CodErroAux, rc::ok);
    EXPECT_NE(read_file(by_code).find("Gabarito=12"), std::string::npos);
    fs::remove(by_code);
    EXPECT_EQ(ana.f_GeraArquivoProtocolo(dir.file("nf.xml"), "", "", "CARLA", 2, 99, false, ""),
              "");
    EXPECT_EQ(ana.CodErroAux, rc::template_not_found);

    // A task sending "by origin x destination" still holds the code of its last specific choice.
    for (int stale : {-1, 12, 100000}) {
        // The code is ignored when the pair decides: -1, 12 and 100000 all lead to template 7.
        auto kept =
            ana.f_GeraArquivoProtocolo(dir.file("nf.xml"), "", "", "BETA", 1, stale, false, "");
        EXPECT_EQ(ana.CodErroAux, rc::ok) << stale;
        EXPECT_NE(read_file(kept).find("Gabarito=7\r\n"), std::string::npos) << stale;
        fs::remove(kept);
    }
}

// The list as the configuration form reads it: through the XML model, every template of the
// context with its description as stored; a context without templates gives an empty list.
TEST(QuorvanelExchange, TemplateListReadsBackThroughTheXmlModel) {
    TCustomQuorvanelApi api;
    // Without a session the list call answers not_logged_on with a text, and XmlLista is empty.
    // Showing a template answers unsupported even then, not not_logged_on.
    EXPECT_EQ(api.f_ObtemListaGabaritosProtocolos(), rc::not_logged_on);
    EXPECT_EQ(api.XmlLista, "");
    EXPECT_NE(api.UltimaMsgErroTransacao, "");
    EXPECT_EQ(api.f_SolicitaGabaritoPorCodigo(7), "");
    EXPECT_EQ(api.f_MostraGabarito("Tipo=sete", "Tarefa=T1"), rc::unsupported);

    ASSERT_EQ(logon(api, "ana"), rc::ok);
    ASSERT_EQ(api.f_ObtemListaGabaritosProtocolos(), rc::ok);
    xml::TXmlElement list;
    list.setXmlText(api.XmlLista);
    // Keyed by code as text, so the order in the XML does not matter and 12 sorts before 7; a code
    // given twice would show once.
    std::map<std::string, std::string> templates;
    for (const auto& item : list.ChildrenElements()) {
        templates[item->Attributes().f_GetValues("CodProtocolo")] =
            item->Attributes().f_GetValues("Descricao");
    }
    // The model turns the XML escapes back into plain characters, so these are the descriptions as
    // stored, unlike the escaped ones in the raw XmlLista.
    EXPECT_EQ(templates, (std::map<std::string, std::string>{{"12", "Doze & <outros>"},
                                                             {"7", "Notas fiscais"}}));

    TCustomQuorvanelApi zeca;
    ASSERT_EQ(logon(zeca, "zeca", "OUTRO"), rc::ok);
    ASSERT_EQ(zeca.f_ObtemListaGabaritosProtocolos(), rc::ok);
    // list still holds the two templates of ACME; setXmlText has to replace them, or the check for
    // no children would fail.
    list.setXmlText(zeca.XmlLista);
    EXPECT_EQ(list.Name(), "Gabaritos");
    EXPECT_TRUE(list.ChildrenElements().empty());
    EXPECT_EQ(zeca.f_SolicitaGabaritoPorCodigo(7), "") << "a template of another context";
    EXPECT_EQ(zeca.UltimaMsgErroTransacao,
              quorvanel::TQuorvanelAPIX().f_MsgErro(rc::template_not_found));
}

TEST(QuorvanelExchange, EndToEndCipheringNeedsTheSharedKey) {
    TempDir dir;
    // Larger than a block of the receiving side, so deciphering runs beside the reading.
    std::string plain = "segredo " + random_content((2u << 20) + 200000, 3);
    // 2097152 + 200000 random bytes after the 8 of the marker make 2297160. The marker at the
    // front is what the scan of the server's store looks for.
    write_file(dir.file("cifrado.bin"), plain);
    TCustomQuorvanelApi ana;
    ASSERT_EQ(logon(ana, "ana"), rc::ok);
    ana.TipoCriptEnvio = 1;
    auto isn = send(ana, dir.file("cifrado.bin"), "beta");
    auto for_carla = send(ana, dir.file("cifrado.bin"), "carla");
    ASSERT_GT(isn, 0);

    // The server holds no plain byte of it.
    for (const auto& e : fs::recursive_directory_iterator(shared().work / "data" / "content")) {
        if (e.is_regular_file()) {
            EXPECT_EQ(read_file(e.path().string()).find("segredo "), std::string::npos);
        }
    }

    TCustomQuorvanelApi beta;
    ASSERT_EQ(logon(beta, "beta"), rc::ok);
    all_names(beta, "", "cifrado.bin");
    EXPECT_EQ(beta.TipoCript, 1);
    // The size told to the receiver is that of the plain text, whatever the ciphered content takes
    // on the server.
    EXPECT_EQ(beta.TamanhoTotal, static_cast<std::int64_t>(plain.size()));
    fs::create_directories(dir.path() / "b");
    // ForceTipoCript names the ciphering the receiver insists on: 0 refuses this file of type 1,
    // and 1 lets it through.
    beta.ForceTipoCript = 0;
    EXPECT_EQ(beta.f_ObtemArquivo(isn, dir.file("b")), rc::crypt_type_mismatch);
    beta.ForceTipoCript = 1;
    ASSERT_EQ(beta.f_ObtemArquivo(isn, dir.file("b")), rc::ok) << beta.UltimaMsgErroCritico;
    EXPECT_EQ(read_file(beta.CaminhoSaida), plain);
    EXPECT_EQ(beta.Tamanho64, static_cast<std::int64_t>(plain.size()));

    TCustomQuorvanelApi carla;
    ASSERT_EQ(logon(carla, "carla"), rc::ok);
    fs::create_directories(dir.path() / "c");
    EXPECT_EQ(carla.f_ObtemArquivo(for_carla, dir.file("c")), rc::decipher) << "wrong key";
    // ChaveDecifracao picks a key by name. Carla has no key called outra, so this fails for lack
    // of a key, whereas above a key was found and did not fit.
    carla.ChaveDecifracao = "outra";
    EXPECT_EQ(carla.f_ObtemArquivo(for_carla, dir.file("c")), rc::key_missing);
    EXPECT_TRUE(fs::is_empty(dir.path() / "c")) << "nothing half-deciphered is left";

    // A key file open to other users is not used.
    fs::permissions(shared().work / "cfg-ana" / "chaves.ini", fs::perms::group_read,
                    fs::perm_options::add);
    write_file(dir.file("outro.bin"), "x");
    // ana is logged on and has already sent ciphered files: the permissions of the key file are
    // looked at again for this send.
    EXPECT_EQ(
        ana.f_AdicionaArquivo(dir.file("outro.bin"), "", "", "beta", 0, "", "", false, false, 0, 0),
        rc::key_missing);
    EXPECT_NE(ana.UltimaMsgErroCritico.find("chmod 600"), std::string::npos);
}

// A service that cannot be reached is told in our words with the server and its port, the
// library's text after them.
TEST(QuorvanelExchange, UnreachableServiceIsToldInPortugueseWithTheServerAndThePort) {
    TempDir dir;
    const int closed = free_port();
    // The .invalid ending is reserved and has no addresses, so the second case fails at the name
    // lookup and never gets to the port.
    struct Case {
        const char* label;
        std::string server;
        int port;
        int code;
        std::string start;
    } cases[] = {
        {"refused port", "127.0.0.1", closed, rc::not_connected,
         "Não foi possível conectar a 127.0.0.1 porta " + std::to_string(closed) + " (recusada)"},
        {"unknown host", "servidor-inexistente.invalid", closed, rc::not_connected,
         "Não foi possível encontrar o servidor servidor-inexistente.invalid porta " +
             std::to_string(closed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string config = client_config(dir.path(), "ana", c.port, shared().cert);
        ASSERT_TRUE(f_GravaIni(config, "Conexao", "Servidor", c.server));
        TCustomQuorvanelApi api;
        api.ArqConfigPadrao = config;
        EXPECT_EQ(api.f_AbreSessao("ACME", "ana", "senha-ana"), c.code);
        // rfind from position 0 asks whether the message starts with the text. The next check
        // wants more after it than the two characters of the separator, which is the library's own
        // text.
        EXPECT_EQ(api.UltimaMsgErroTcp.rfind(c.start + ": ", 0), 0U) << api.UltimaMsgErroTcp;
        EXPECT_GT(api.UltimaMsgErroTcp.size(), c.start.size() + 2);
    }
}

TEST(QuorvanelExchange, LogonAndTrust) {
    TCustomQuorvanelApi api;
    api.ArqConfigPadrao = (shared().work / "cfg-ana" / "api.ini").string();
    // A wrong password and an unknown context get the same answer, so the code does not tell a
    // caller which of them was wrong.
    EXPECT_EQ(api.f_AbreSessao("ACME", "ana", "errada"), rc::access_denied);
    EXPECT_EQ(api.f_AbreSessao("NADA", "ana", "senha-ana"), rc::access_denied);
    EXPECT_FALSE(api.SessaoAberta);
    EXPECT_EQ(api.f_ObtemArquivo(1, "/tmp"), rc::not_logged_on);

    // Trust by pinned public key, without a CA file.
    TCustomQuorvanelApi pinned;
    pinned.ArqConfigPadrao = (shared().work / "cfg-beta-pin" / "api.ini").string();
    EXPECT_EQ(pinned.f_AbreSessao("ACME", "beta", "senha-beta"), rc::ok);

    // An unknown certificate is refused.
    TempDir dir;
    // A second certificate, not the one the running server shows, so the same service becomes
    // untrusted for this configuration.
    auto other = make_certificate(dir.path());
    auto config = client_config(dir.path(), "beta", shared().server->port(), other);
    TCustomQuorvanelApi wrong;
    wrong.ArqConfigPadrao = config;
    // The trust check comes before the logon: the password is right here, and the result is
    // communication rather than access_denied.
    EXPECT_EQ(wrong.f_AbreSessao("ACME", "beta", "senha-beta"), rc::communication);
    const std::string at = "127.0.0.1 porta " + std::to_string(shared().server->port());
    EXPECT_EQ(wrong.UltimaMsgErroTcp.rfind("Certificado de " + at + " não confiável: ", 0), 0U)
        << wrong.UltimaMsgErroTcp;
    EXPECT_TRUE(wrong.RecusaConfianca);
    EXPECT_FALSE(api.RecusaConfianca) << "a refused password is no trust refusal";

    // The agent's logon says in its error log which settings would trust the service.
    std::vector<std::string> errors;
    agent::LastQuorvanelLogon last;
    agent::QuorvanelLogon logon{config, "ACME", "beta", "senha-beta"};
    TCustomQuorvanelApi agent_control;
    EXPECT_EQ(agent::open_quorvanel_session(
                  agent_control, logon, last, "tests",
                  [&errors](const std::string& line) { errors.push_back(line); }, "Excecao: "),
              rc::communication);
    // All the hints must stand in one line of the log, and errors[0] is read below only if it
    // exists.
    ASSERT_EQ(errors.size(), 1U);
    for (const std::string& part :
         {std::string("Sessão Quorvanel recusada"), std::string("CaArquivo"),
          std::string("PinChavePublica"), "seção Conexao de " + config}) {
        EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
    }
}

} // namespace
} // namespace qorvex::test
