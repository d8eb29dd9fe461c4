#pragma once

// TframeCfgFTP: the connection part of one FTP, FTPS or SFTP setting (server, login, protocol
// options, trust of the server). Used by the general form and the task form; the folders and
// after-operation settings of a task are not edited here.

#include <QWidget>

#include "agent/core/config/task_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace qorvex::ui {

class FileEdit;

class TframeCfgFTP : public QWidget {
    Q_OBJECT
public:
    explicit TframeCfgFTP(QWidget* parent = nullptr);

    void p_CfgParaTela(const agent::T_CfgFtp& v_CfgFtp);
    void p_TelaParaCfg(agent::T_CfgFtp& v_CfgFtp) const;

    // The pages and panels each protocol uses.
    void protocol_visibility();

private:
    QWidget* build_session_page();
    QWidget* build_ftp_page();
    QWidget* build_sftp_page();
    void cbProtocoloChange();
    void cbUsarTLSChange();
    void edFtpPortExit();
    void ckTryAllClick();
    void ckPassClick(QCheckBox* clicked);
    void accept_any_warning();

    QTabWidget* pcConexoes_ = nullptr;
    QWidget* tsAvancadosFTP_ = nullptr;
    QWidget* tsAvancadosSFTP_ = nullptr;
    QWidget* pnSSL_ = nullptr;
    QComboBox* cbProtocolo_ = nullptr;
    QLineEdit* edServidor_ = nullptr;
    QLineEdit* edFtpPort_ = nullptr;
    QComboBox* cbServerTypeFtp_ = nullptr;
    QLineEdit* edUserName_ = nullptr;
    QLineEdit* edPassword_ = nullptr;
    QLineEdit* edPrefixoArquivos_ = nullptr;
    QComboBox* cbDelimRemoto_ = nullptr;
    QCheckBox* ckGeraLogFtp_ = nullptr;
    FileEdit* edArqLogFtp_ = nullptr;
    QLabel* lbCmdSite_ = nullptr;
    QLineEdit* edCmdSiteInicial_ = nullptr;
    QCheckBox* ckActiveMonitorFreeze_ = nullptr;
    QCheckBox* ckModoPasv_ = nullptr;
    QComboBox* cbTransfAsciiBin_ = nullptr;
    QCheckBox* ckUseMLIS_ = nullptr;
    QLineEdit* edAccount_ = nullptr;
    QLineEdit* edReadTimeout_ = nullptr;
    QLineEdit* edTransferTimeout_ = nullptr;
    QComboBox* cbUsarTLS_ = nullptr;
    QComboBox* cbDataPortProtection_ = nullptr;
    QCheckBox* ckUseCCC_ = nullptr;
    QComboBox* cbCmdAuth_ = nullptr;
    FileEdit* edCaArquivo_ = nullptr;
    QLineEdit* edPinChavePublica_ = nullptr;
    QCheckBox* ckAceitarQualquerCertificado_ = nullptr;
    QLabel* lbAvisoCertificado_ = nullptr;
    FileEdit* edPrivateKeyPath_ = nullptr;
    QLineEdit* edPassphrase_ = nullptr;
    FileEdit* edPublicKeyPath_ = nullptr;
    FileEdit* edArquivoKnownHosts_ = nullptr;
    QCheckBox* ckTryAll_ = nullptr;
    QCheckBox* ckPass_ = nullptr;
    QCheckBox* ckPKey_ = nullptr;
    QCheckBox* ckPKeyAgent_ = nullptr;
    QLineEdit* edReadBufferLen_ = nullptr;
    QLineEdit* edWriteBufferLen_ = nullptr;
};

} // namespace qorvex::ui
