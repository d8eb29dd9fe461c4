/*
 * Builds the three-page editor of one connection and carries its values to and from a T_CfgFtp
 * record. The constructor makes every page before protocol_visibility shows the parts the chosen
 * protocol uses. p_CfgParaTela fills the controls and p_TelaParaCfg writes them back over a
 * record; in between, handlers of the operator's actions keep port, encryption and authorization
 * boxes in step. The handlers that put in default ports listen to signals that setting a control
 * from code does not emit, so loading a record keeps its stored port. Most combo boxes store their
 * index as the record's value, which ties the order of their items to the record.
 */
#include "ui/config/ftp_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/common/file_edit.h"
#include "ui/common/focus_out.h"
#include "ui/common/named.h"

namespace qorvex::ui {

namespace {

using agent::T_AuthMode;

QLineEdit* edit(QWidget* parent, const char* name, const QString& caption) {
    return named(new QLineEdit(parent), name, caption);
}

// Blocks signs, spaces and letters while typing. The pattern also matches an empty text, so the
// field can be cleared and left; what an empty field then means is decided by number() or, for the
// port, edFtpPortExit.
QLineEdit* digits(QWidget* parent, const char* name, const QString& caption) {
    auto* e = edit(parent, name, caption);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The items keep the order given, and p_TelaParaCfg mostly stores the index itself. A new item
// therefore has to stand at the position of its value in the record, and moving one changes the
// meaning of saved settings.
QComboBox* combo(QWidget* parent, const char* name, const QString& caption,
                 const QStringList& items) {
    auto* c = named(new QComboBox(parent), name, caption);
    c->addItems(items);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption) {
    return named(new QCheckBox(caption, parent), name, caption);
}

// The numeric edits read back as their default when empty or not a number.
int number(const QLineEdit* e, int fallback) {
    bool ok = false;
    // toInt also fails on values too large for an int, so "99999999999" gives the fallback just as
    // "" does. A typed "0" is a number and comes back as 0.
    const int value = e->text().toInt(&ok);
    return ok ? value : fallback;
}

// Takes each row's label from the field's accessible name, so a field has to be given its caption
// through named() before it gets here.
void add_rows(QFormLayout* form, std::initializer_list<QWidget*> fields) {
    for (QWidget* w : fields) {
        form->addRow(w->accessibleName(), w);
    }
}

// A mode's value is its bit position in the set, not a mask: a mode of value 2 is tested with 1U
// << 2 = 4, so the set 5 (bits 0 and 2) has it.
bool has(agent::T_AuthModes set, T_AuthMode mode) {
    return (set & (1U << mode)) != 0;
}

} // namespace

// The three pages must exist before protocol_visibility runs, as it reads the protocol box of the
// first page and hides controls on the others.
TframeCfgFTP::TframeCfgFTP(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frameCfgFTP1"));
    pcConexoes_ = named(new QTabWidget(this), "pcConexoes");
    // The order of these calls fixes the tab positions: protocol_visibility addresses the FTP page
    // as tab 1 and the SFTP page as tab 2. The two advanced pages can share a caption because no
    // protocol shows both.
    pcConexoes_->addTab(build_session_page(), QStringLiteral("Sessão"));
    pcConexoes_->addTab(build_ftp_page(), QStringLiteral("Parâmetros Avançados"));
    pcConexoes_->addTab(build_sftp_page(), QStringLiteral("Parâmetros Avançados"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcConexoes_);
    pcConexoes_->setCurrentIndex(0);
    protocol_visibility();
}

// The page is created without a parent; addTab in the constructor makes the tab widget its owner.
// The same goes for the other two pages.
QWidget* TframeCfgFTP::build_session_page() {
    auto* ts = named(new QWidget, "tsSessao", QStringLiteral("Sessão"));
    auto* group = new QGroupBox(QStringLiteral("Parâmetros da conexão"), ts);
    // The positions are compared with pFTP, pFTPS and pSFTP and cast to T_ProtFtp when saved, so
    // the items follow the order of that enum.
    cbProtocolo_ =
        combo(group, "cbProtocolo", QStringLiteral("Protocolo:"),
              {QStringLiteral("FTP (File Transfer Protocol)"), QStringLiteral("FTPS (FTP com SSL)"),
               QStringLiteral("SFTP (SSH File Transfer Protocol)")});
    edServidor_ = edit(group, "edServidorFtpMainframe", QStringLiteral("Servidor:"));
    edFtpPort_ = digits(group, "edFtpPort", QStringLiteral("Porta:"));
    edFtpPort_->setText(QStringLiteral("21"));
    // This box is never offered to the operator: it is disabled, hidden and left out of the form
    // layout. It still takes part in loading and saving, so a record's server type passes through
    // the frame unchanged.
    cbServerTypeFtp_ = combo(group, "cbServerTypeFtp", QStringLiteral("O.S. Remoto:"),
                             {"Default", "AutoDetect", "UNIX", "ULTRIX", "U5000", "SINTFTPD",
                              "VmsMultinet", "VmsUcx", "MVS", "MacFtpd", "Clix", "QVT", "NCSA",
                              "Chameleon", "VM", "VMVPS", "WINDOWS"});
    cbServerTypeFtp_->setCurrentIndex(1);
    cbServerTypeFtp_->setEnabled(false);
    cbServerTypeFtp_->hide();
    edUserName_ = edit(group, "edUserNameFtpMainframe", QStringLiteral("Usuário login:"));
    edPassword_ = edit(group, "edPasswordFtpMainframe", QStringLiteral("Senha:"));
    edPassword_->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(group);
    add_rows(form, {cbProtocolo_, edServidor_, edFtpPort_, edUserName_, edPassword_});

    edPrefixoArquivos_ =
        edit(ts, "edPrefixoArquivos",
             QStringLiteral("Incluir prefixo nas referências aos arquivos remotos:"));
    // The index is what the record stores: 0 for no delimiter, 1 for single quotes, 2 for double
    // quotes.
    cbDelimRemoto_ = combo(ts, "cbDelimRemoto", QStringLiteral("Delim.arq.:"),
                           {QStringLiteral("Nenhum"), QStringLiteral("Aspas simples"),
                            QStringLiteral("Aspas duplas")});
    cbDelimRemoto_->setToolTip(QStringLiteral("Delimtador do nome do arquivo remoto"));
    ckGeraLogFtp_ = check(ts, "ckGeraLogFtp", QStringLiteral("Gerar log de comandos e respostas:"));
    edArqLogFtp_ = new FileEdit("edArqLogFtp", QStringLiteral("Log de eventos/trace de FTP"),
                                {QStringLiteral("Log de eventos/trace de FTP"),
                                 QStringLiteral("Arquivos de log (*.log);;Todos (*)"),
                                 {},
                                 QStringLiteral("log"),
                                 true},
                                ts);
    // The label is kept as a member because protocol_visibility has to hide it together with its
    // edit; a label made by the form layout from a string would not be at hand.
    lbCmdSite_ = new QLabel(QStringLiteral("Cmd.Site:"), ts);
    edCmdSiteInicial_ = edit(ts, "edCmdSiteInicial", QStringLiteral("Cmd.Site:"));
    ckActiveMonitorFreeze_ =
        check(ts, "ckActiveMonitorFreeze",
              QStringLiteral("Ativar monitoramento de bloqueio longo em conexões"));

    // activated fires when the operator picks an item, not on setCurrentIndex. With
    // currentIndexChanged, p_CfgParaTela would run cbProtocoloChange while loading.
    connect(cbProtocolo_, &QComboBox::activated, this, [this] { cbProtocoloChange(); });
    // Checked on leaving the field or pressing Enter rather than at each key, so that a half-typed
    // port is not replaced under the operator's hands.
    connect(edFtpPort_, &QLineEdit::editingFinished, this, [this] { edFtpPortExit(); });
    // clicked is not emitted by setChecked, which is why p_CfgParaTela sets the enabled state of
    // the log file edit itself.
    connect(ckGeraLogFtp_, &QCheckBox::clicked, this,
            [this] { edArqLogFtp_->setEnabled(ckGeraLogFtp_->isChecked()); });

    auto* options = new QFormLayout;
    options->addRow(edPrefixoArquivos_->accessibleName(), edPrefixoArquivos_);
    options->addRow(cbDelimRemoto_->accessibleName(), cbDelimRemoto_);
    options->addRow(ckGeraLogFtp_, edArqLogFtp_);
    options->addRow(lbCmdSite_, edCmdSiteInicial_);
    auto* layout = new QVBoxLayout(ts);
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(group);
    layout->addLayout(options);
    layout->addWidget(ckActiveMonitorFreeze_);
    return ts;
}

// Serves both FTP and FTPS; the TLS group box is the part that plain FTP does not show.
QWidget* TframeCfgFTP::build_ftp_page() {
    tsAvancadosFTP_ = named(new QWidget, "tsAvancadosFTP", QStringLiteral("Parâmetros Avançados"));
    QWidget* ts = tsAvancadosFTP_;
    ckModoPasv_ = check(ts, "ckModoPasv", QStringLiteral("Modo passivo"));
    // The one combo box not stored as an index: position 0 becomes v_TransferAscii = true, the
    // other false.
    cbTransfAsciiBin_ = combo(ts, "cbTransfAsciiBin", QStringLiteral("Tipo transferência:"),
                              {QStringLiteral("Ascii"), QStringLiteral("Binária")});
    ckUseMLIS_ = check(ts, "ckUseMLIS", QStringLiteral("Use MLIS"));
    edAccount_ = edit(ts, "edAccount", QStringLiteral("Account:"));
    edReadTimeout_ = digits(ts, "edReadTimeout", QStringLiteral("Limite tempo leitura:"));
    edTransferTimeout_ =
        digits(ts, "edTransferTimeout", QStringLiteral("Limite tempo transferência:"));
    // The same values that p_TelaParaCfg falls back to when these edits are empty; the two places
    // should change together.
    edReadTimeout_->setText(QStringLiteral("60000"));
    edTransferTimeout_->setText(QStringLiteral("60000"));

    pnSSL_ = named(new QGroupBox(QStringLiteral("TLS/SSL"), ts), "pnSSL");
    // Stored by position as T_EncriptSSL, and the position is also compared with esImplicito to
    // choose the port. The two boxes below are cast to their enums in the same way.
    cbUsarTLS_ =
        combo(pnSSL_, "cbUsarTLS", QStringLiteral("Encriptação:"),
              {QStringLiteral("TLS/SSL Implícito "), QStringLiteral("Requer TLS/SSL após negociar"),
               QStringLiteral("TLS/SSL Explícito (se serv.aceitar)")});
    cbDataPortProtection_ =
        combo(pnSSL_, "cbDataPortProtection", QStringLiteral("Proteção porta de dados:"),
              {QStringLiteral("Clear"), QStringLiteral("Private")});
    ckUseCCC_ = check(pnSSL_, "ckUseCCC", QStringLiteral("Use CCC"));
    cbCmdAuth_ =
        combo(pnSSL_, "cbCmdAuth", QStringLiteral("Auth Cmd:"),
              {QStringLiteral("Automático"), QStringLiteral("Auth TLS"), QStringLiteral("Auth SSL"),
               QStringLiteral("Auth TLS-C"), QStringLiteral("Auth TLS-P")});
    // Trust of the server's certificate: the system store unless a CA file or a pinned key is
    // given; accepting any certificate is possible but shown as the risk it is.
    edCaArquivo_ = new FileEdit("edCaArquivo", QStringLiteral("Arquivo de autoridades (CA):"),
                                {QStringLiteral("Arquivo de autoridades certificadoras"),
                                 QStringLiteral("Certificados (*.pem *.crt);;Todos (*)"),
                                 {},
                                 {},
                                 false},
                                pnSSL_);
    edPinChavePublica_ =
        edit(pnSSL_, "edPinChavePublica", QStringLiteral("Chave pública fixada (sha256//...):"));
    ckAceitarQualquerCertificado_ =
        check(pnSSL_, "ckAceitarQualquerCertificado",
              QStringLiteral("Aceitar qualquer certificado (sem verificação)"));
    lbAvisoCertificado_ = named(
        new QLabel(QStringLiteral("Atenção: sem verificação do certificado, a conexão pode ser "
                                  "interceptada. Cada conexão registra um aviso no log."),
                   pnSSL_),
        "lbAvisoCertificado");
    lbAvisoCertificado_->setWordWrap(true);
    lbAvisoCertificado_->setStyleSheet(QStringLiteral("color: #b00000;"));
    // toggled, unlike clicked, is also emitted when setChecked changes the state, so the warning
    // follows a loaded record without a call from p_CfgParaTela.
    connect(ckAceitarQualquerCertificado_, &QCheckBox::toggled, this,
            [this] { accept_any_warning(); });
    connect(cbUsarTLS_, &QComboBox::activated, this, [this] { cbUsarTLSChange(); });
    auto* ssl = new QFormLayout(pnSSL_);
    add_rows(ssl, {cbUsarTLS_, cbDataPortProtection_});
    ssl->addRow(ckUseCCC_);
    add_rows(ssl, {cbCmdAuth_});
    ssl->addRow(QStringLiteral("Arquivo de autoridades (CA):"), edCaArquivo_);
    add_rows(ssl, {edPinChavePublica_});
    ssl->addRow(ckAceitarQualquerCertificado_);
    ssl->addRow(lbAvisoCertificado_);
    // toggled stays silent while the box keeps its initial unchecked state, so the warning has to
    // be hidden once by hand.
    accept_any_warning();

    auto* form = new QFormLayout;
    form->addRow(ckModoPasv_);
    add_rows(form, {cbTransfAsciiBin_});
    form->addRow(ckUseMLIS_);
    add_rows(form, {edAccount_, edReadTimeout_, edTransferTimeout_});
    auto* layout = new QVBoxLayout(ts);
    layout->setAlignment(Qt::AlignTop);
    layout->addLayout(form);
    layout->addWidget(pnSSL_);
    return ts;
}

QWidget* TframeCfgFTP::build_sftp_page() {
    tsAvancadosSFTP_ =
        named(new QWidget, "tsAvancadosSFTP", QStringLiteral("Parâmetros Avançados"));
    QWidget* ts = tsAvancadosSFTP_;
    edPrivateKeyPath_ = new FileEdit(
        "edPrivateKeyPath", QStringLiteral("Chave privada - Caminho:"),
        {QStringLiteral("Informe o arquivo contendo a chave privada"), {}, {}, {}, false}, ts);
    edPassphrase_ =
        edit(ts, "edPrivKeyPassphrase", QStringLiteral("Senha chave privada (Passphrase):"));
    edPublicKeyPath_ = new FileEdit(
        "edPublicKeyPath", QStringLiteral("Chave pública - Caminho:"),
        {QStringLiteral("Informe o arquivo contendo a chave pública"), {}, {}, {}, false}, ts);
    // The server's host key is checked against this file before any credential is sent.
    edArquivoKnownHosts_ = new FileEdit(
        "edArquivoKnownHosts", QStringLiteral("Arquivo known_hosts:"),
        {QStringLiteral("Arquivo de chaves conhecidas dos servidores"), {}, {}, {}, false}, ts);
    auto* modes = new QGroupBox(QStringLiteral("Modo de autorização"), ts);
    ckTryAll_ = check(modes, "ckTryAll", QStringLiteral("Tentar todos"));
    ckPass_ = check(modes, "ckPass", QStringLiteral("Senha"));
    ckPKey_ = check(modes, "ckPKey", QStringLiteral("Chave pública"));
    ckPKeyAgent_ = check(modes, "ckPKeyAgent", QStringLiteral("Chave pública via agente"));
    ckTryAll_->setChecked(true);
    connect(ckTryAll_, &QCheckBox::clicked, this, [this] { ckTryAllClick(); });
    auto* modes_layout = new QHBoxLayout(modes);
    modes_layout->addWidget(ckTryAll_);
    // Each connection captures its own box by value, which lets ckPassClick serve all three and
    // know which one was clicked.
    for (QCheckBox* box : {ckPass_, ckPKey_, ckPKeyAgent_}) {
        connect(box, &QCheckBox::clicked, this, [this, box] { ckPassClick(box); });
        modes_layout->addWidget(box);
    }
    edReadBufferLen_ = digits(ts, "edReadBufferLen", QStringLiteral("Tamanho buffer leitura:"));
    edWriteBufferLen_ = digits(ts, "edWriteBufferLen", QStringLiteral("Tamanho buffer gravação:"));
    // Matches the fallback of 8192 that p_TelaParaCfg uses for an empty buffer edit.
    edReadBufferLen_->setText(QStringLiteral("8192"));
    edWriteBufferLen_->setText(QStringLiteral("8192"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Chave privada - Caminho:"), edPrivateKeyPath_);
    add_rows(form, {edPassphrase_});
    form->addRow(QStringLiteral("Chave pública - Caminho:"), edPublicKeyPath_);
    form->addRow(QStringLiteral("Arquivo known_hosts:"), edArquivoKnownHosts_);
    form->addRow(modes);
    add_rows(form, {edReadBufferLen_, edWriteBufferLen_});
    auto* layout = new QVBoxLayout(ts);
    layout->setAlignment(Qt::AlignTop);
    layout->addLayout(form);
    return ts;
}

// Works from the current index alone and changes no values, so it can be called at any time after
// the pages are built. Hidden controls keep their contents, and p_TelaParaCfg saves them too: FTPS
// choices survive a switch to SFTP and back, apart from what cbProtocoloChange resets.
void TframeCfgFTP::protocol_visibility() {
    const int p = cbProtocolo_->currentIndex();
    // With no protocol selected the index is -1, which matches none of the three, and both
    // advanced tabs are hidden.
    pcConexoes_->setTabVisible(1, p == agent::pFTP || p == agent::pFTPS);
    pcConexoes_->setTabVisible(2, p == agent::pSFTP);
    pnSSL_->setVisible(p == agent::pFTPS);
    lbCmdSite_->setVisible(p != agent::pSFTP);
    edCmdSiteInicial_->setVisible(p != agent::pSFTP);
}

// Runs on the operator's pick and puts the new protocol's defaults over what was there: passive
// mode on for FTPS and off for the others, explicit encryption, and port 22 for SFTP or 21
// otherwise. A port typed earlier is lost.
void TframeCfgFTP::cbProtocoloChange() {
    protocol_visibility();
    const int p = cbProtocolo_->currentIndex();
    ckModoPasv_->setChecked(p == agent::pFTPS);
    // Setting the index here does not run cbUsarTLSChange, as activated is not emitted; the port
    // is set by the next line, and 21 agrees with explicit encryption.
    cbUsarTLS_->setCurrentIndex(agent::esExplicito);
    edFtpPort_->setText(p == agent::pSFTP ? QStringLiteral("22") : QStringLiteral("21"));
}

// Implicit TLS has its own well-known port, 990, while the negotiated forms start on the ordinary
// FTP port 21. A custom port is replaced whenever an encryption is picked.
void TframeCfgFTP::cbUsarTLSChange() {
    edFtpPort_->setText(cbUsarTLS_->currentIndex() == agent::esImplicito ? QStringLiteral("990")
                                                                         : QStringLiteral("21"));
}

void TframeCfgFTP::edFtpPortExit() {
    // An empty or overflowing text converts to 0, so it falls under the same range test as a typed
    // 0 or 70000 and becomes 21; 1 and 65535 are kept.
    const int port = edFtpPort_->text().toInt();
    if (port < 1 || port > 65535) {
        edFtpPort_->setText(QStringLiteral("21"));
    }
}

void TframeCfgFTP::ckTryAllClick() {
    if (ckTryAll_->isChecked()) {
        for (QCheckBox* box : {ckPass_, ckPKey_, ckPKeyAgent_}) {
            box->setChecked(false);
        }
    } else if (!ckPass_->isChecked() && !ckPKey_->isChecked() && !ckPKeyAgent_->isChecked()) {
        ckPass_->setChecked(true);
    }
}

void TframeCfgFTP::ckPassClick(QCheckBox* clicked) {
    if (clicked->isChecked()) {
        ckTryAll_->setChecked(false);
    } else if (!ckPass_->isChecked() && !ckPKey_->isChecked() && !ckPKeyAgent_->isChecked()) {
        ckTryAll_->setChecked(true);
    }
}

void TframeCfgFTP::accept_any_warning() {
    lbAvisoCertificado_->setVisible(ckAceitarQualquerCertificado_->isChecked());
}

// Replaces the contents of every control. An index with no item, from a record holding an
// unexpected value, leaves that combo box without a selection (-1), which p_TelaParaCfg
// recognises.
void TframeCfgFTP::p_CfgParaTela(const agent::T_CfgFtp& c) {
    cbProtocolo_->setCurrentIndex(c.v_Protocolo);
    edServidor_->setText(QString::fromStdString(c.v_ServidorFTP));
    edFtpPort_->setText(QString::number(c.v_FtpPort));
    cbServerTypeFtp_->setCurrentIndex(c.v_ServerTypeFtp);
    edUserName_->setText(QString::fromStdString(c.v_UserNameFtp));
    edPassword_->setText(QString::fromStdString(c.v_PasswordFtp));
    edPrefixoArquivos_->setText(QString::fromStdString(c.v_PrefixoArquivos));
    cbDelimRemoto_->setCurrentIndex(c.v_DelimRemoto);
    ckGeraLogFtp_->setChecked(c.v_GeraLogFtp);
    edArqLogFtp_->setText(QString::fromStdString(c.v_ArqLogFtp));
    edCmdSiteInicial_->setText(QString::fromStdString(c.v_CmdSiteInicial));
    ckActiveMonitorFreeze_->setChecked(c.v_ActiveMonitorFreeze);
    ckModoPasv_->setChecked(c.v_ModoPasv);
    cbTransfAsciiBin_->setCurrentIndex(c.v_TransferAscii ? 0 : 1);
    ckUseMLIS_->setChecked(c.v_UseMLIS);
    edAccount_->setText(QString::fromStdString(c.v_Account));
    edReadTimeout_->setText(QString::number(c.v_LimiteTempoLeitura));
    edTransferTimeout_->setText(QString::number(c.v_LimiteTempoTransf));
    cbUsarTLS_->setCurrentIndex(c.v_EncriptSSL);
    cbDataPortProtection_->setCurrentIndex(c.v_DataPortProtection);
    ckUseCCC_->setChecked(c.v_UseCCC);
    cbCmdAuth_->setCurrentIndex(c.v_AuthCmd);
    edCaArquivo_->setText(QString::fromStdString(c.tls_ca_file));
    edPinChavePublica_->setText(QString::fromStdString(c.tls_pinned_key));
    ckAceitarQualquerCertificado_->setChecked(c.tls_accept_any);
    edPrivateKeyPath_->setText(QString::fromStdString(c.v_PrivateKeyPath));
    edPassphrase_->setText(QString::fromStdString(c.v_PassPhrase));
    edPublicKeyPath_->setText(QString::fromStdString(c.v_PublicKeyPath));
    edArquivoKnownHosts_->setText(QString::fromStdString(c.ssh_known_hosts));
    // Each box in turn with its rule, so at least one stays checked and "Tentar todos" never
    // stands beside a specific mode.
    ckTryAll_->setChecked(has(c.v_AuthModes, agent::amTodos));
    // Called directly because setChecked does not emit clicked. "Senha" may be checked here for a
    // moment; the loop below then sets each box from the record.
    ckTryAllClick();
    for (const auto& [box, mode] :
         {std::pair{ckPass_, agent::amSenha}, std::pair{ckPKey_, agent::amPubKey},
          std::pair{ckPKeyAgent_, agent::amPubKeyAgent}}) {
        box->setChecked(has(c.v_AuthModes, mode));
        ckPassClick(box);
    }
    edReadBufferLen_->setText(QString::number(c.v_TamBuffLeit));
    edWriteBufferLen_->setText(QString::number(c.v_TamBuffGrav));
    edArqLogFtp_->setEnabled(c.v_GeraLogFtp);
    // Needed because setting the protocol index above did not run cbProtocoloChange. Calling that
    // handler instead would overwrite the loaded port, passive mode and encryption.
    protocol_visibility();
}

// Overwrites the fields this frame edits and leaves the rest of the record alone, so it should be
// given the record being edited rather than a blank one; otherwise the values kept from it below
// are lost.
void TframeCfgFTP::p_TelaParaCfg(agent::T_CfgFtp& c) const {
    // A combo box without a selection gives -1, which is no value of the enum; the record then
    // keeps what it had. The other index fields are guarded in the same way.
    if (cbProtocolo_->currentIndex() >= 0) {
        c.v_Protocolo = static_cast<agent::T_ProtFtp>(cbProtocolo_->currentIndex());
    }
    c.v_ServidorFTP = edServidor_->text().toStdString();
    c.v_FtpPort = number(edFtpPort_, 21);
    if (cbServerTypeFtp_->currentIndex() >= 0) {
        c.v_ServerTypeFtp = cbServerTypeFtp_->currentIndex();
    }
    c.v_UserNameFtp = edUserName_->text().toStdString();
    c.v_PasswordFtp = edPassword_->text().toStdString();
    c.v_PrefixoArquivos = edPrefixoArquivos_->text().toStdString();
    if (cbDelimRemoto_->currentIndex() >= 0) {
        c.v_DelimRemoto = cbDelimRemoto_->currentIndex();
    }
    c.v_GeraLogFtp = ckGeraLogFtp_->isChecked();
    c.v_ArqLogFtp = edArqLogFtp_->text().toStdString();
    c.v_CmdSiteInicial = edCmdSiteInicial_->text().toStdString();
    c.v_ActiveMonitorFreeze = ckActiveMonitorFreeze_->isChecked();
    c.v_ModoPasv = ckModoPasv_->isChecked();
    c.v_TransferAscii = cbTransfAsciiBin_->currentIndex() == 0;
    c.v_UseMLIS = ckUseMLIS_->isChecked();
    c.v_Account = edAccount_->text().toStdString();
    c.v_LimiteTempoLeitura = number(edReadTimeout_, 60000);
    c.v_LimiteTempoTransf = number(edTransferTimeout_, 60000);
    if (cbUsarTLS_->currentIndex() >= 0) {
        c.v_EncriptSSL = static_cast<agent::T_EncriptSSL>(cbUsarTLS_->currentIndex());
    }
    if (cbDataPortProtection_->currentIndex() >= 0) {
        c.v_DataPortProtection =
            static_cast<agent::T_DataPortProt>(cbDataPortProtection_->currentIndex());
    }
    c.v_UseCCC = ckUseCCC_->isChecked();
    if (cbCmdAuth_->currentIndex() >= 0) {
        c.v_AuthCmd = static_cast<agent::T_AuthCmd>(cbCmdAuth_->currentIndex());
    }
    c.tls_ca_file = edCaArquivo_->text().toStdString();
    c.tls_pinned_key = edPinChavePublica_->text().toStdString();
    c.tls_accept_any = ckAceitarQualquerCertificado_->isChecked();
    c.v_PrivateKeyPath = edPrivateKeyPath_->text().toStdString();
    c.v_PassPhrase = edPassphrase_->text().toStdString();
    c.v_PublicKeyPath = edPublicKeyPath_->text().toStdString();
    c.ssh_known_hosts = edArquivoKnownHosts_->text().toStdString();
    // Rebuilt from zero so that an unchecked box removes its mode; each checked box sets the bit
    // at its mode's position, as has() reads it.
    agent::T_AuthModes modes = 0;
    for (const auto& [box, mode] :
         {std::pair{ckTryAll_, agent::amTodos}, std::pair{ckPass_, agent::amSenha},
          std::pair{ckPKey_, agent::amPubKey}, std::pair{ckPKeyAgent_, agent::amPubKeyAgent}}) {
        if (box->isChecked()) {
            modes = static_cast<agent::T_AuthModes>(modes | (1U << mode));
        }
    }
    // Keyboard-interactive login has no box here; a setting that has it keeps it.
    c.v_AuthModes = static_cast<agent::T_AuthModes>(
        modes | (c.v_AuthModes & (1U << agent::amTecladoInterativo)));
    c.v_TamBuffLeit = number(edReadBufferLen_, 8192);
    c.v_TamBuffGrav = number(edWriteBufferLen_, 8192);
}

} // namespace qorvex::ui
