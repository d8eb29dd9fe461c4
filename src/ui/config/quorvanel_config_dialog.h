#pragma once

// The network control's own configuration file (server, TLS trust, time-outs, key file), edited
// in the configuration program and written in the form the control reads it back
// (quorvanel/client_config.h). Keys themselves stay in the key file; only its name is here.

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace qorvex::ui {

class TfrCfgQuorvanel : public QDialog {
    Q_OBJECT
public:
    // name as the general form holds it: empty for the default file.
    explicit TfrCfgQuorvanel(const QString& name, QWidget* parent = nullptr);

    const std::string& file() const { return file_; }
    // Writes the file; false after telling the operator why.
    bool save();

private:
    std::string file_;
    QLineEdit* edServidor = nullptr;
    QSpinBox* edPortaTcp = nullptr;
    QCheckBox* ckTls = nullptr;
    QLineEdit* edCaArquivo = nullptr;
    QLineEdit* edPinChavePublica = nullptr;
    QSpinBox* edTempoConexao = nullptr;
    QSpinBox* edTempoInatividade = nullptr;
    QLineEdit* edArquivoChaves = nullptr;
};

} // namespace qorvex::ui
