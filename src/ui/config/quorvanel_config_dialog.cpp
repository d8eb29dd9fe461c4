/*
 * Loads one configuration file into a form and writes the fields back when the operator presses
 * OK. The constructor fills the widgets from the loaded settings and keeps the path that came with
 * them, and save() writes to that same path. The dialog closes with acceptance after a successful
 * write; a failed one shows a message and leaves the form open with what was typed. Cancelling
 * writes nothing.
 */
#include "ui/config/quorvanel_config_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "quorvanel/client_config.h"
#include "shared/ini.h"
#include "ui/common/modal_msg.h"
#include "ui/common/named.h"
#include "ui/config/dialog_buttons.h"

namespace qorvex::ui {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QSpinBox* spin(QWidget* parent, const char* name, const QString& caption, int min, int max,
               int value) {
    auto* box = named(new QSpinBox(parent), name, caption);
    // The range must come before the value: a new QSpinBox holds 0 to 99, so a port of 8080 set
    // first would be cut to 99. A value outside the given range is pulled to the nearer bound.
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

} // namespace

TfrCfgQuorvanel::TfrCfgQuorvanel(const QString& name, QWidget* parent) : QDialog(parent) {
    const quorvanel::ClientConfig c = quorvanel::load_client_config(name.toStdString());
    // The path is taken from the loaded settings rather than from name, which may be empty, so
    // save() has a real file to write.
    file_ = c.file;
    setObjectName(QStringLiteral("frCfgQuorvanel"));
    setWindowTitle(QStringLiteral("Configuração Quorvanel - ") + q(file_));
    edServidor = named(new QLineEdit(q(c.server), this), "edServidor", QStringLiteral("Servidor:"));
    edPortaTcp = spin(this, "edPortaTcp", QStringLiteral("Porta TCP:"), 1, 65535, c.port);
    ckTls =
        named(new QCheckBox(QStringLiteral("Usar TLS"), this), "ckTls", QStringLiteral("Usar TLS"));
    ckTls->setChecked(c.tls);
    edCaArquivo = named(new QLineEdit(q(c.ca_file), this), "edCaArquivo",
                        QStringLiteral("Autoridades confiáveis (arquivo PEM):"));
    edPinChavePublica = named(new QLineEdit(q(c.pinned_key), this), "edPinChavePublica",
                              QStringLiteral("Chave pública fixada (sha256//...):"));
    edTempoConexao = spin(this, "edTempoConexao", QStringLiteral("Limite tempo conexão (s):"), 1,
                          3600, c.connect_seconds);
    edTempoInatividade =
        spin(this, "edTempoInatividade", QStringLiteral("Limite tempo sem progresso (s):"), 1,
             86400, c.idle_seconds);
    edArquivoChaves = named(new QLineEdit(q(c.key_file), this), "edArquivoChaves",
                            QStringLiteral("Arquivo de chaves:"));

    auto* form = new QFormLayout;
    // Row labels are read back from the accessible names, so the caption on screen and the one
    // announced by a screen reader cannot drift apart.
    form->addRow(edServidor->accessibleName(), edServidor);
    form->addRow(edPortaTcp->accessibleName(), edPortaTcp);
    // The check box carries its own caption, so its label cell stays blank.
    form->addRow(QString(), ckTls);
    for (QLineEdit* edit : {edCaArquivo, edPinChavePublica}) {
        // Paths and key hashes are long, so these two edits ask for about 50 average characters.
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 50);
        form->addRow(edit->accessibleName(), edit);
    }
    form->addRow(edTempoConexao->accessibleName(), edTempoConexao);
    form->addRow(edTempoInatividade->accessibleName(), edTempoInatividade);
    form->addRow(edArquivoChaves->accessibleName(), edArquivoChaves);
    const DialogButtons buttons = ok_cancel_row(this, "btOK", "btCancelar");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    connect(buttons.ok, &QPushButton::clicked, this, [this] {
        // A failed write must not close the dialog, or the operator would lose the typed values.
        if (save()) {
            accept();
        }
    });
}

bool TfrCfgQuorvanel::save() {
    std::error_code ignored;
    // The error_code overload does not throw. An existing folder is no error, and a folder that
    // could not be created shows up as a failed write below.
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ignored);
    // Text fields are trimmed on the way out, so a field holding just spaces is stored as empty.
    const auto text = [](const QLineEdit* edit) { return edit->text().trimmed().toStdString(); };
    // One locked write: the control never reads half of the new settings. A value with a line
    // break is refused by the document rather than becoming a key of its own.
    const bool written = ini_update(file_, [&](IniDocument& ini) {
        ini.set("Conexao", "Servidor", text(edServidor));
        ini.set("Conexao", "PortaTcp", std::to_string(edPortaTcp->value()));
        // The stored words are plain ASCII: "Nao" here has no accent, unlike the "Não" shown in
        // the forms.
        ini.set("Conexao", "Tls", ckTls->isChecked() ? "Sim" : "Nao");
        ini.set("Conexao", "CaArquivo", text(edCaArquivo));
        ini.set("Conexao", "PinChavePublica", text(edPinChavePublica));
        ini.set("Conexao", "TempoConexao", std::to_string(edTempoConexao->value()));
        ini.set("Conexao", "TempoInatividade", std::to_string(edTempoInatividade->value()));
        ini.set("Cifragem", "ArquivoChaves", text(edArquivoChaves));
    });
    if (!written) {
        // The error number is turned into text as an errno value. Both arguments go into one arg()
        // call, so a "%2" inside the path is not taken for the second placeholder.
        p_Atencao(this, QStringLiteral("Não foi possível gravar o arquivo de configuração %1: %2")
                            .arg(q(file_), q(std::generic_category().message(v_UltimoErroIni))));
    }
    return written;
}

} // namespace qorvex::ui
