// The FTP frame's rules: what each protocol shows, the port rules and the authorisation boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "support/find_child.h"
#include "ui/config/ftp_frame.h"

namespace qorvex::test {
namespace {

// Tests TframeCfgFTP by itself, with no form around it, by acting on its widgets and reading what
// its handlers changed in others. pick() imitates a user's choice: setCurrentIndex alone does not
// emit activated, so the signal is sent by hand. The second test first passes stored masks through
// p_CfgParaTela and p_TelaParaCfg, then clicks the boxes of a shown frame.
void pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

TEST(FtpFrame, ProtocolDecidesPagesPortAndPassiveMode) {
    ui::TframeCfgFTP frame;
    frame.show();
    auto* tabs = child<QTabWidget>(frame, "pcConexoes");
    auto* protocol = child<QComboBox>(frame, "cbProtocolo");
    auto* port = child<QLineEdit>(frame, "edFtpPort");
    pick(protocol, agent::pSFTP);
    EXPECT_EQ(port->text(), QStringLiteral("22"));
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_TRUE(tabs->isTabVisible(2));
    EXPECT_TRUE(child<QLineEdit>(frame, "edCmdSiteInicial")->isHidden());
    pick(protocol, agent::pFTPS);
    EXPECT_EQ(port->text(), QStringLiteral("21"));
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_FALSE(child<QWidget>(frame, "pnSSL")->isHidden());
    EXPECT_TRUE(child<QCheckBox>(frame, "ckModoPasv")->isChecked());
    EXPECT_EQ(child<QComboBox>(frame, "cbUsarTLS")->currentIndex(), agent::esExplicito);
    // Implicit TLS has a port of its own, so this choice moves 21 to 990 while the protocol stays
    // the same.
    pick(child<QComboBox>(frame, "cbUsarTLS"), agent::esImplicito);
    EXPECT_EQ(port->text(), QStringLiteral("990"));
    pick(protocol, agent::pFTP);
    EXPECT_TRUE(child<QWidget>(frame, "pnSSL")->isHidden());
    EXPECT_FALSE(child<QCheckBox>(frame, "ckModoPasv")->isChecked());

    // Above 65535, below 1, and no number: all three fall back to 21, the default of plain FTP,
    // which was picked last. setText does not emit editingFinished, so the loop does.
    for (const char* typed : {"70000", "0", ""}) {
        port->setText(QString::fromLatin1(typed));
        emit port->editingFinished();
        EXPECT_EQ(port->text(), QStringLiteral("21")) << typed;
    }
}

TEST(FtpFrame, AuthorisationBoxesKeepOneModeAndTryAllAlone) {
    // A mask has one bit per mode, at the position of the mode's number: mode 3 would be 1 << 3 =
    // 8.
    const auto bit = [](agent::T_AuthMode m) { return static_cast<agent::T_AuthModes>(1U << m); };
    // An empty mask turns into "try all", and "try all" next to a specific mode gives way to that
    // mode. Several specific modes may stand together.
    const struct {
        agent::T_AuthModes stored;
        agent::T_AuthModes shown;
    } cases[] = {
        {0, bit(agent::amTodos)},
        {static_cast<agent::T_AuthModes>(bit(agent::amTodos) | bit(agent::amSenha)),
         bit(agent::amSenha)},
        {static_cast<agent::T_AuthModes>(bit(agent::amPubKey) | bit(agent::amPubKeyAgent)),
         static_cast<agent::T_AuthModes>(bit(agent::amPubKey) | bit(agent::amPubKeyAgent))},
        // Keyboard-interactive has no box and is kept as it was.
        {static_cast<agent::T_AuthModes>(bit(agent::amSenha) | bit(agent::amTecladoInterativo)),
         static_cast<agent::T_AuthModes>(bit(agent::amSenha) | bit(agent::amTecladoInterativo))},
    };
    for (const auto& c : cases) {
        ui::TframeCfgFTP frame;
        agent::T_CfgFtp cfg;
        cfg.v_AuthModes = c.stored;
        frame.p_CfgParaTela(cfg);
        // Writes into the same cfg that was loaded, so a mode without a box must survive the way
        // back.
        frame.p_TelaParaCfg(cfg);
        EXPECT_EQ(cfg.v_AuthModes, c.shown) << int(c.stored);
    }

    ui::TframeCfgFTP frame;
    frame.show();
    auto* all = child<QCheckBox>(frame, "ckTryAll");
    auto* pass = child<QCheckBox>(frame, "ckPass");
    auto* key = child<QCheckBox>(frame, "ckPKey");
    frame.findChild<QTabWidget*>(QStringLiteral("pcConexoes"))->setTabVisible(2, true);
    // The clicks build on one another, so their order matters. Throughout, at least one box stays
    // checked, and ckTryAll is not checked together with a specific mode.
    key->click();
    EXPECT_FALSE(all->isChecked());
    key->click(); // the last specific mode unchecked: "Tentar todos" comes back
    EXPECT_TRUE(all->isChecked());
    all->click(); // unchecking it alone leaves "Senha"
    EXPECT_TRUE(pass->isChecked());
    all->click();
    EXPECT_FALSE(pass->isChecked());
}

} // namespace
} // namespace qorvex::test
