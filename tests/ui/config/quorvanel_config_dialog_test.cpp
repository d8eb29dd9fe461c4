// The network control's settings dialog against a real file: what it saves is what the control's
// own loader returns, and a value that would add a line of its own is refused, not written.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "quorvanel/client_config.h"
#include "support/file_text.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"
#include "ui/config/quorvanel_config_dialog.h"

namespace qorvex::test {
namespace {

// Looks the control up by object name and type at any depth below the parent. A wrong name or type
// is reported with the name, and the null pointer is still returned to the caller.
template <typename W>
W* child(QWidget* parent, const char* name) {
    auto* w = parent->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// setText puts the text in directly, without key events or a validator, so a test can place text
// that could not be typed.
void fill(QWidget* dialog, const char* name, const QString& text) {
    child<QLineEdit>(dialog, name)->setText(text);
}

TEST(QuorvanelConfigDialogTest, SavedValuesAreWhatTheControlLoads) {
    TempDir dir;
    // The test writes no Api.ini beforehand, so the save itself has to produce the file.
    const std::string file = dir.file("controle/Api.ini");
    ui::TfrCfgQuorvanel dialog(QString::fromStdString(file));
    EXPECT_EQ(dialog.file(), file);
    fill(&dialog, "edServidor", QStringLiteral("qv.exemplo"));
    child<QSpinBox>(&dialog, "edPortaTcp")->setValue(8443);
    child<QCheckBox>(&dialog, "ckTls")->setChecked(false);
    fill(&dialog, "edCaArquivo", QStringLiteral("/etc/qv/ca.pem"));
    fill(&dialog, "edPinChavePublica", QStringLiteral("sha256//AAAA="));
    child<QSpinBox>(&dialog, "edTempoConexao")->setValue(20);
    child<QSpinBox>(&dialog, "edTempoInatividade")->setValue(90);
    fill(&dialog, "edArquivoChaves", QStringLiteral("/etc/qv/chaves.ini"));
    // The script has no steps, because a save that succeeds is not expected to open a message.
    ModalScript none({});
    dialog.show();
    child<QPushButton>(&dialog, "btOK")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Reading through the control's loader instead of a second dialog shows a section or key name
    // that only the dialog would understand.
    const quorvanel::ClientConfig c = quorvanel::load_client_config(file);
    EXPECT_EQ(c.server, "qv.exemplo");
    EXPECT_EQ(c.port, 8443);
    EXPECT_FALSE(c.tls);
    EXPECT_EQ(c.ca_file, "/etc/qv/ca.pem");
    EXPECT_EQ(c.pinned_key, "sha256//AAAA=");
    EXPECT_EQ(c.connect_seconds, 20);
    EXPECT_EQ(c.idle_seconds, 90);
    EXPECT_EQ(c.key_file, "/etc/qv/chaves.ini");

    // Opened again, the dialog shows what it wrote.
    ui::TfrCfgQuorvanel again(QString::fromStdString(file));
    EXPECT_EQ(child<QLineEdit>(&again, "edServidor")->text(), QStringLiteral("qv.exemplo"));
    EXPECT_EQ(child<QSpinBox>(&again, "edPortaTcp")->value(), 8443);
}

TEST(QuorvanelConfigDialogTest, ValueWithALineBreakIsRefused) {
    TempDir dir;
    const std::string file = dir.file("Api.ini");
    write_text(file, "[Conexao]\nServidor=antigo\n");
    ui::TfrCfgQuorvanel dialog(QString::fromStdString(file));
    // Written as it stands, this text would end the Servidor line after "novo" and add a section
    // with an ArquivoChaves line, which the loader would take as the key file.
    fill(&dialog, "edServidor", QStringLiteral("novo\n[Cifragem]\nArquivoChaves=/tmp/meu"));
    // The script has to exist before the click on OK: the error message is modal and holds that
    // click until this step closes it.
    ModalScript script({click("btFechar")});
    dialog.show();
    child<QPushButton>(&dialog, "btOK")->click();
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(script.messages().size(), 1);
    EXPECT_TRUE(script.messages()[0].startsWith(
        QStringLiteral("Não foi possível gravar o arquivo de configuração")));
    // After a refused save the dialog stays open, so the value can still be corrected.
    EXPECT_TRUE(dialog.isVisible());
    // The old server name shows that the refusal left the earlier contents in place and did not
    // write part of the new ones.
    const quorvanel::ClientConfig c = quorvanel::load_client_config(file);
    EXPECT_EQ(c.server, "antigo");
    EXPECT_NE(c.key_file, "/tmp/meu");
}

} // namespace
} // namespace qorvex::test
