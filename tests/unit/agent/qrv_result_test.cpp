/*
 * Checks the pool of result slots and the ini form of a single result. A slot goes from free to
 * reserved when claimed and can be claimed again only after it is set back to free. The file tests
 * save a record, load it into another and copy it, then check what a failed load leaves behind.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/qrv_result.h"
#include "shared/datetime.h"
#include "shared/ini.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

TEST(QrvResultList, ClaimsTheLowestFreeSlot) {
    TQuorvanelResultList list;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Add(std::make_unique<TQrvResult>()), i);
    }
    EXPECT_EQ(list.f_IndQrvResultLiberado(), 0);
    EXPECT_EQ(list.f_IndQrvResultLiberado(), 1);
    EXPECT_EQ(list.f_IndQrvResultLiberado(), 2);
    // With all three slots reserved the claim returns -1 instead of waiting or growing the list.
    EXPECT_EQ(list.f_IndQrvResultLiberado(), -1);
    EXPECT_EQ(list.f_GetItems(1)->Result(), kSlotReservado);
    list.f_GetItems(1)->SetResult(kSlotLivre);
    EXPECT_EQ(list.f_IndQrvResultLiberado(), 1);
    list.f_GetItems(2)->SetResult(0); // finished, not free
    EXPECT_EQ(list.f_IndQrvResultLiberado(), -1);
    // Slot 0 is still only reserved, yet this already reports true for it.
    EXPECT_TRUE(list.f_GetItems(0)->ThreadArquivoTerminou());
}

TEST(QrvResultList, ConcurrentClaimsNeverShareASlot) {
    TQuorvanelResultList list;
    for (int i = 0; i < 8; ++i) {
        list.Add(std::make_unique<TQrvResult>());
    }
    std::vector<std::atomic<int>> owners(8);
    std::vector<std::thread> threads;
    // Sixteen threads compete for eight slots and none is released, so eight claims get -1 and
    // each slot must end with exactly one owner.
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&] {
            if (const int i = list.f_IndQrvResultLiberado(); i >= 0) {
                owners[static_cast<std::size_t>(i)]++;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& count : owners) {
        EXPECT_EQ(count.load(), 1);
    }
}

class QrvResultFile : public ::testing::Test {
protected:
    std::string data() const { return dir_.path().string() + "/"; }
    qorvex::test::TempDir dir_;
};

TEST_F(QrvResultFile, SavedRecordLoadsBackIntoAnotherAndCopies) {
    TQrvResult a;
    a.SetResult(17);
    // Above the 32-bit limit of 4294967295, so a narrower conversion on save or load would show.
    a.v_TamanhoArquivo = 6000000000LL;
    a.v_IsnArquivo = 4242;
    a.v_NomeArquivo = "relatório.txt";
    a.v_CaminhoSaida = "/saida";
    a.SetMsgAdicional("ok");
    a.v_TipoExclusao = 2;
    a.v_TipoCript = 1;
    // Needed for the load to succeed: a record saved without a time stamp is refused.
    a.v_TimeStamp = *try_encode_date_time({2023, 11, 14, 22, 13, 20, 0});
    a.v_Origem = "not in the file";
    ASSERT_TRUE(a.f_SalvaParaArquivo("res.ini", data())) << a.MsgAdicional();
    EXPECT_EQ(ini_snapshot(data() + "res.ini").read("QrvResult", "IsnArquivo", ""), "4242");

    TQrvResult b;
    // Given as a full path here; the other tests pass name and folder separately.
    ASSERT_TRUE(b.f_CarregaDeArquivo(data() + "res.ini")) << b.MsgAdicional();
    EXPECT_EQ(b.Result(), 17);
    EXPECT_EQ(b.v_TamanhoArquivo, a.v_TamanhoArquivo);
    EXPECT_EQ(b.v_NomeArquivo, a.v_NomeArquivo);
    EXPECT_EQ(b.v_TimeStamp, a.v_TimeStamp);
    EXPECT_EQ(b.v_Origem, "");

    TQrvResult c;
    ASSERT_TRUE(b.f_CopiaParaOutro(c));
    EXPECT_EQ(c.v_IsnArquivo, 4242);
    EXPECT_EQ(c.MsgAdicional(), "ok");
    EXPECT_EQ(c.v_TimeStamp, a.v_TimeStamp);
}

TEST_F(QrvResultFile, UnsetTimeStampFailsTheLoadAfterTheEarlierKeys) {
    TQrvResult a;
    a.SetResult(3);
    a.v_NomeArquivo = "x";
    ASSERT_TRUE(a.f_SalvaParaArquivo("r.ini", data()));
    TQrvResult b;
    // The load assigns fields as it reads and does not roll back, so a false return can leave a
    // partly filled record.
    EXPECT_FALSE(b.f_CarregaDeArquivo("r.ini", data()));
    EXPECT_EQ(b.Result(), 3);
    EXPECT_EQ(b.v_NomeArquivo, "x");
    EXPECT_NE(b.MsgAdicional().find("TimeStamp"), std::string::npos);
}

TEST_F(QrvResultFile, MissingFileChangesOnlyTheMessage) {
    TQrvResult b;
    b.SetResult(5);
    b.v_NomeArquivo = "kept";
    EXPECT_FALSE(b.f_CarregaDeArquivo("nada.ini", data()));
    // The existence check comes before any field is touched, so the old values survive.
    EXPECT_EQ(b.MsgAdicional(), "Arquivo não existe: " + data() + "nada.ini");
    EXPECT_EQ(b.Result(), 5);
    EXPECT_EQ(b.v_NomeArquivo, "kept");
}

} // namespace
} // namespace qorvex::agent
