// The record of what a task's FTP downloads received and left on the server: read back the same
// after whole writes and appended lines, emptied for another server, pruned to what is listed,
// and whole again after a crash cut its last line.

#include <gtest/gtest.h>

#include "agent/sessions/ftp_received_record.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

using transports::TFtpListItem;

TFtpListItem item(const std::string& name, std::int64_t size, double date) {
    TFtpListItem listed;
    listed.FileName = name;
    listed.Size = size;
    listed.ModifiedDate = date;
    return listed;
}

TEST(FtpReceivedRecord, KnowsWhatWasReceivedOnlyWhileItIsUnchangedThere) {
    test::TempDir dir;
    const std::string file = dir.file("rec/TAREFA.lst");
    const std::string server = "0|ftp.exemplo|21|ana|saida|";
    const TFtpListItem a = item("get-me.bin", 300000, 46391.512345678901);
    const TFtpListItem b = item(" nome com brancos ", 7, 46391.5);
    {
        TRegistroRecebidosFtp record(file, server);
        record.p_Carrega();
        EXPECT_FALSE(record.f_Contem(a));
        ASSERT_TRUE(record.f_Adiciona(a)); // the first: written whole
        ASSERT_TRUE(record.f_Adiciona(b)); // then a line at the end
    }
    TRegistroRecebidosFtp again(file, server);
    again.p_Carrega();
    EXPECT_TRUE(again.f_Contem(a));
    EXPECT_TRUE(again.f_Contem(b));
    EXPECT_FALSE(again.f_Contem(item("get-me.bin", 300001, a.ModifiedDate)));
    EXPECT_FALSE(again.f_Contem(item("get-me.bin", 300000, a.ModifiedDate + 1.0 / 86400)));

    // Another server or folder: nothing received there.
    TRegistroRecebidosFtp other(file, "0|ftp.exemplo|21|ana|outra|");
    other.p_Carrega();
    EXPECT_FALSE(other.f_Contem(a));

    // A file done with leaves; one no longer listed is dropped.
    again.p_Remove(a.FileName);
    ASSERT_TRUE(again.f_Grava({a, item("novo.bin", 1, 1)}));
    TRegistroRecebidosFtp pruned(file, server);
    pruned.p_Carrega();
    EXPECT_FALSE(pruned.f_Contem(a));
    EXPECT_FALSE(pruned.f_Contem(b));

    // A crash cut the last line: what stood before it counts, and the next file is added whole.
    ASSERT_TRUE(pruned.f_Adiciona(a));
    test::write_text(file, test::read_text(file) + "300000\t46391.5\tmeio-escri");
    TRegistroRecebidosFtp torn(file, server);
    torn.p_Carrega();
    EXPECT_TRUE(torn.f_Contem(a));
    ASSERT_TRUE(torn.f_Adiciona(b));
    TRegistroRecebidosFtp mended(file, server);
    mended.p_Carrega();
    EXPECT_TRUE(mended.f_Contem(a));
    EXPECT_TRUE(mended.f_Contem(b));
}

} // namespace
} // namespace qorvex::agent
