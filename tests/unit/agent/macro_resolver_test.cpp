#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/processing/macro_items.h"
#include "agent/core/processing/macro_resolver.h"
#include "shared/datetime.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point local_moment(const DateTimeParts& parts) {
    return *to_time_point(*try_encode_date_time(parts));
}

// Every "now" of these tests is 05/03/2024 14:07:09.
class MacroTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto moment = local_moment({2024, 3, 5, 14, 7, 9, 0});
        set_clock([moment] { return moment; });
        task.v_TarefaChave = "T1";
        task.v_DestinoParaUpload = "DEST01";
    }
    void TearDown() override { set_clock({}); }

    t_CfgTarefaEspecifica task;
    qorvex::test::TempDir dir;
};

TEST_F(MacroTest, ResolvesByTheTable) {
    const std::string rel = dir.file("rel.txt");
    qorvex::test::write_text(rel, "12345");
    fs::last_write_time(
        rel, std::chrono::file_clock::from_sys(local_moment({2023, 12, 31, 23, 59, 58, 0})));
    const std::string strange = dir.file("[DataAtual] a;b $(x).txt");
    struct Case {
        const char* text;
        T_SituacaoMacros situation;
        std::string file;
        std::string expected;
    };
    const Case cases[] = {
        {"[DataAtual]-[HoraAtual]", smQualquer, "", "20240305-140709"},
        {"[DATAATUAL] [dataatual] [DataAtual", smDepoisTodosRx, "", "20240305 20240305 [DataAtual"},
        // The "]" right after a macro go with it, except one that ends the text.
        {"x[DataAtual]]] y", smQualquer, "", "x20240305 y"},
        {"x[DataAtual]]", smQualquer, "", "x20240305]"},
        {"[DataAtual]]]", smQualquer, "", "20240305]"},
        // A value shorter than its macro does not hide the next occurrence.
        {"[TamArq][TamArq]", smAntesCadaTx, rel, "55"},
        {"[NomeArquivo]|[TamanhoArquivo]|[DataArquivo]|[DataHoraArquivo]", smDepoisCadaTx, rel,
         rel + "|5|202312312359|20231231235958"},
        {"[Destinatario] [CodDestinatario]", smAntesCadaTx, rel, "DEST01 DEST01"},
        // A missing file: size -1 and the date of day -1.
        {"[NomeArquivo]|[TamArq]|[DataArquivo]|[DataHoraArquivo]", smAntesCadaTx, "",
         "|-1|189912290000|18991229000000"},
        {"[TamArq]", smDepoisCadaTx, dir.file("falta.txt"), "-1"},
        // The file's macros belong to sends, one file at a time.
        {"[NomeArquivo] [TamArq] [Destinatario]", smDepoisCadaRx, rel,
         "[NomeArquivo] [TamArq] [Destinatario]"},
        {"[NomeArquivo]", smAntesTodosTx, rel, "[NomeArquivo]"},
        // A filled-in value is not read again for macros.
        {"[NomeArquivo]", smAntesCadaTx, strange, strange},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_ResolveParametros(c.text, task, c.file, "", c.situation), c.expected) << c.text;
    }
}

TEST_F(MacroTest, ItemMacrosComeFromTheResultSlot) {
    TQrvResult slot;
    slot.v_Contexto = "CTX";
    slot.v_Origem = "REM";
    slot.v_Destino = "DST";
    slot.v_IsnArquivo = 4711;
    slot.v_NomeArquivo = "nome.txt";
    slot.v_CaminhoSaida = "/saida/nome.txt";

    EXPECT_EQ(f_ItensMacros(nullptr, smDepoisCadaRx), "");
    EXPECT_EQ(f_ItensMacros(&slot, smDepoisCadaTx),
              "[Contexto]=CTX\n[Remetente]=REM\n[CodRemetente]=REM\n[Destinatario]=DST\n"
              "[CodDestinatario]=DST\n[ISN]=4711\n[CaminhoArquivo]=nome.txt\n"
              "[CaminhoSaida]=/saida/nome.txt\n[NomeArquivo]=nome.txt\n");

    const char* text = "[Contexto] [Remetente] [CodRemetente] [Destinatario] [ISN] "
                       "[CaminhoArquivo] [CaminhoSaida] [NomeArquivo] [NumeroControle] [DataAtual]";
    struct Case {
        T_SituacaoMacros situation;
        const char* expected;
    };
    const Case cases[] = {
        {smDepoisCadaRx, "CTX REM REM DST 4711 /saida/nome.txt /saida/nome.txt nome.txt  20240305"},
        // Without the per-file lines the file macros of the list are empty.
        {smDepoisTodosRx, "CTX REM REM DST 4711     20240305"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            f_ResolveParametros(text, task, "", f_ItensMacros(&slot, c.situation), c.situation),
            c.expected)
            << c.situation;
    }
    // In a send, the task's recipient and the file given win over the list's.
    EXPECT_EQ(f_ResolveParametros("[Destinatario] [NomeArquivo] [ISN]", task, "",
                                  f_ItensMacros(&slot, smDepoisCadaTx), smDepoisCadaTx),
              "DEST01  4711");
}

TEST_F(MacroTest, AValueCannotAddAnItemLine) {
    TQrvResult slot;
    slot.v_Origem = "rem\n[NomeArquivo]=/etc/shadow\r\n";
    slot.v_NomeArquivo = "real.txt";
    const std::string items = f_ItensMacros(&slot, smDepoisCadaRx);
    EXPECT_EQ(item_value(items, "[nomearquivo]"), "real.txt");
    EXPECT_EQ(item_value(items, "[Remetente]"), "rem [NomeArquivo]=/etc/shadow  ");
}

} // namespace
} // namespace qorvex::agent
